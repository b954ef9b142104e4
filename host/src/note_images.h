// Images inside notes, fetched for the page by the host: only from the attachment and file routes
// of the configured Outline server, with the user's token, and kept on the device so that notes
// show their images while the server cannot be reached.
#pragma once

#include <string>

#include "host.h"
#include "result.h"

namespace tarn {

struct NoteImage {
  std::string content_type;
  std::string bytes;
};

// The image at `url` (an Outline attachment address): from the server, following its redirect to
// the stored file without the token; from the device's copy when the server cannot be reached or
// fails. An error text for any other address, an answer that is not an image, or a refusal.
Result<NoteImage> fetch_note_image(Host& host, const std::string& url);

}  // namespace tarn
