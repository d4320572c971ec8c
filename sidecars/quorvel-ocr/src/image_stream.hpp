// Many images in one run, so that the recognition languages load once for a
// whole document's pages. Standard input carries the images one after
// another, each as its length in bytes (decimal digits and a line feed) and
// then its bytes:
//
//   "48213\n" <48213 bytes of PNG> "9120\n" <9120 bytes> ...
//
// For each image, as soon as it is recognised, one JSON document exactly as
// image mode prints it, followed by a line feed, goes to `write`. The end of
// standard input after a whole image ends the run successfully; any failure
// ends it like a failure of a single image (one message, status 1), after
// the documents already written.
#pragma once

#include "recognizer.hpp"
#include "sidecar_error.hpp"

#include <expected>
#include <functional>
#include <string_view>

namespace quorvel_ocr {

std::expected<void, SidecarError> run_image_stream(int input_fd, Recognizer& recognizer,
                                                   const std::function<void(std::string_view)>& write);

}  // namespace quorvel_ocr
