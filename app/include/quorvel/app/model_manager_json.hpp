// JSON form of the model store's progress event (heavy header).
//
//   host.emit("model-download-progress", model_download_progress_json(p));
#pragma once

#include <quorvel/app/model_manager.hpp>
#include <quorvel/base/json.hpp>

namespace quorvel::app::model_manager {

// {"downloadedBytes","totalBytes","fileName","stage"} in this order.
Json model_download_progress_json(const ModelDownloadProgress& progress);

}  // namespace quorvel::app::model_manager
