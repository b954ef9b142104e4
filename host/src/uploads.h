// tarn_upload: sends a chosen file to the storage address Outline named for it, streamed from the
// disk, as Outline's multipart form or as one PUT.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "forwarding.h"
#include "host.h"
#include "result.h"

namespace tarn {

struct UploadRequest {
  std::string file;  // the chooser's reference ("picked:…")
  std::string url;   // the absolute upload address
  bool put = false;  // one PUT of the bytes instead of a form
  std::vector<std::pair<std::string, std::string>> form;     // the form's fields, in order
  std::vector<std::pair<std::string, std::string>> headers;  // headers of the PUT
  std::string file_name;     // the file part's file name
  std::string content_type;  // the file part's type
};

// The storage's answer as status and decoded body; an error text for an address that is not
// http(s), a reference the chooser never handed out, or a transfer that failed.
Result<Forwarded> tarn_upload(Host& host, const UploadRequest& request);

}  // namespace tarn
