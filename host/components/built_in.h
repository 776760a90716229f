// The dispatch entries of the host's own components.
#pragma once

#include "frame/host/component.h"

namespace zv::host {

using EntryFunction = std::remove_pointer_t<DispatchEntry>;

// EntryFunction is a function type, so this line declares a function, whose definition must take
// the same record and storage parameters.
EntryFunction DispatchFileHandler;
EntryFunction DispatchHandleHandler;
EntryFunction DispatchBaseImporter;
EntryFunction DispatchBaseDecompressor;
// Stands in two rows of the table, as 'imco' and as 'imdc'.
EntryFunction DispatchRawCodec;
EntryFunction DispatchDeflater;
EntryFunction DispatchJPEGImporter;
EntryFunction DispatchJPEGDecompressor;
EntryFunction DispatchTextMediaHandler;
EntryFunction DispatchTextConverter;
EntryFunction DispatchJPEGCompressor;
EntryFunction DispatchCompressionDialog;

}  // namespace zv::host
