// The devserver's readers of request parts, on their own: a content type with the multipart body
// it announces, the Cookie header, and a JSON body read through every typed accessor the handlers
// use. The parts of a multipart body are pieces of that body, and a bad value is a validation
// answer, never anything else.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "api_error.hpp"
#include "form_data.hpp"
#include "fuzz_check.h"
#include "params.hpp"

namespace {

void read_every_way(const devserver::Params& params, const std::string& name) {
  auto attempt = [](auto&& read) {
    try {
      read();
    } catch (const devserver::ApiError& refusal) {
      FUZZ_CHECK(refusal.status() == 400);
    }
  };
  attempt([&] { params.string(name); });
  attempt([&] { params.required_string(name); });
  attempt([&] { params.boolean(name); });
  attempt([&] { params.integer(name, -5, 100); });
  attempt([&] { params.array(name); });
  attempt([&] { params.uuid(name); });
  attempt([&] { params.required_id(name); });
  attempt([&] { params.one_of(name, {"a", "b"}); });
  attempt([&] { params.hex_color(name); });
  attempt([&] { params.max_length(name, 3, "too long"); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string content_type = input.ConsumeRandomLengthString(300);
  const std::string name = input.ConsumeRandomLengthString(20);
  const std::string body = input.ConsumeRemainingBytesAsString();

  devserver::form::media_type(content_type);
  devserver::form::cookie_value(content_type, name);
  for (const std::string& boundary : {devserver::form::multipart_boundary(content_type).value_or(""), std::string("B")}) {
    if (boundary.empty()) continue;
    if (auto parts = devserver::form::parse_multipart(body, boundary)) {
      for (const auto& part : *parts) FUZZ_CHECK(body.find(part.body) != std::string::npos);
    }
  }

  try {
    const devserver::Params params = devserver::Params::from_json(body);
    read_every_way(params, name);
    for (const auto& [member, value] : params.body().items()) read_every_way(params, member);
  } catch (const devserver::ApiError& refusal) {
    FUZZ_CHECK(refusal.status() == 400);
  }
  return 0;
}
