// POST /tarn/webhook: Outline's deliveries. The signature is checked before the body is read (it
// must be there and recent) and over the body as it arrives (it must match one of the configured
// secrets); only the start of the body is kept. A verified delivery about documents or
// collections becomes a change message to the team it belongs to.
#pragma once

#include "http_types.hpp"
#include "services.hpp"
#include "webhook_delivery.hpp"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/optional.hpp>

#include <memory>
#include <optional>
#include <variant>

namespace backend {

// A Beast body that feeds a delivery to its signature check and keeps its first bytes.
struct DeliveryBody {
  static constexpr std::size_t kKept = 64 * 1024;

  struct value_type {
    std::shared_ptr<SignatureCheck> check;
    std::string start;
  };

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>&, boost::beast::error_code& ec) { ec = {}; }

    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, boost::beast::error_code& ec) {
      std::size_t taken = 0;
      for (const auto buffer : boost::beast::buffers_range_ref(buffers)) {
        const std::string_view chunk(static_cast<const char*>(buffer.data()), buffer.size());
        if (body_.check) body_.check->feed(chunk);
        if (body_.start.size() < kKept) body_.start.append(chunk.substr(0, kKept - body_.start.size()));
        taken += chunk.size();
      }
      ec = {};
      return taken;
    }

    void finish(boost::beast::error_code& ec) { ec = {}; }

   private:
    value_type& body_;
  };
};

// The check a delivery's body goes through, or the refusal its headers already earn.
std::variant<std::shared_ptr<SignatureCheck>, Answer> begin_delivery(const Services& services,
                                                                    std::optional<std::string_view> signature);
void finish_delivery(Services& services, DeliveryBody::value_type& body, Respond respond);

}  // namespace backend
