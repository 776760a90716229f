#pragma once

#include "frame/settings.h"
