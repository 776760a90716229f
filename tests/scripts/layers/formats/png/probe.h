#pragma once

#include <openjpeg.h>

#include "formats/bmp/file.h"
#include "frame/settings.h"
