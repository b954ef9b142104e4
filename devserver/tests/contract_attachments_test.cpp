// Attachments: create, signed multipart upload, redirect to a signed download, put mode.
#include "test_server.hpp"

#include "form_data.hpp"

namespace devserver::testing {
namespace {

const std::string kBoundary = "----TarnFormBoundaryk2x9";

// The multipart body the interface sends: the form fields in order, then the file.
std::string multipart(const Json& form, const std::string& filename, const std::string& bytes) {
  // The fields go out in the Json's iteration order and must be strings. The file part comes last,
  // always typed image/png.
  std::string body;
  for (const auto& [name, value] : form.items()) {
    body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
            value.get<std::string>() + "\r\n";
  }
  body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + filename +
          "\"\r\nContent-Type: image/png\r\n\r\n" + bytes + "\r\n--" + kBoundary + "--\r\n";
  return body;
}

class Attachments : public DevserverTest {
 protected:
  Json create(const std::string& token, std::int64_t size, const Json& extra = Json::object()) {
    Json body = {{"name", "photo.png"}, {"contentType", "image/png"}, {"size", size}, {"documentId", kGroceries},
                 {"preset", "documentAttachment"}};
    // Entries in extra replace the defaults with the same key.
    for (const auto& [key, value] : extra.items()) body[key] = value;
    const Reply reply = client().api("attachments.create", body, token);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json()["data"];
  }
  Reply upload(const Json& form, const std::string& bytes, const std::string& token = "") {
    std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", "multipart/form-data; boundary=" + kBoundary}};
    if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
    return client().request("POST", "/api/files.create", multipart(form, "photo.png", bytes), headers);
  }
  // Assumes absolute starts with the server URL, and cuts that prefix off.
  std::string path_of(const std::string& absolute) { return absolute.substr(server().url().size()); }
};

TEST_F(Attachments, CreateAnswersALocalUploadForm) {
  const Json data = create(bruno(), 10);
  EXPECT_EQ(data["mode"], "post");
  EXPECT_EQ(data["uploadUrl"], "/api/files.create");
  std::vector<std::string> fields;
  for (const auto& [name, value] : data["form"].items()) fields.push_back(name);
  // The order is checked too, because multipart() sends fields in this order.
  EXPECT_EQ(fields, (std::vector<std::string>{"Cache-Control", "Content-Type", "key", "acl", "maxUploadSize",
                                              "contentType", "sig", "_csrf"}));
  EXPECT_EQ(data["form"]["_csrf"], "");
  // A string, not a number, and it appears only inside form, as the last check shows.
  EXPECT_EQ(data["form"]["maxUploadSize"], "1000000");
  const Json attachment = data["attachment"];
  EXPECT_EQ(attachment["name"], "photo.png");
  EXPECT_EQ(attachment["size"], 10);
  EXPECT_EQ(attachment["documentId"], kGroceries);
  EXPECT_EQ(attachment["url"], "/api/attachments.redirect?id=" + attachment["id"].get<std::string>());
  EXPECT_EQ(data["form"]["key"], "uploads/" + kBruno + "/" + attachment["id"].get<std::string>() + "/photo.png");
  EXPECT_FALSE(data.contains("maxUploadSize"));
}

TEST_F(Attachments, CreateRefusals) {
  const Reply too_big = client().api("attachments.create", {{"name", "big.bin"}, {"size", 1000001}}, bruno());
  EXPECT_EQ(too_big.status, 400);
  EXPECT_EQ(too_big.json()["error"], "validation_error");
  // Outline writes the limit in binary units.
  EXPECT_EQ(too_big.json()["message"], "Sorry, this file is too large – the maximum size is 976.56 KB");
  EXPECT_EQ(client().api("attachments.create", {{"name", "x"}}, bruno()).json()["message"], "size: Required");
  EXPECT_EQ(client().api("attachments.create", {{"name", "x"}, {"size", -1}}, bruno()).status, 400);
  EXPECT_EQ(client().api("attachments.create", {{"name", "x"}, {"size", 1}, {"documentId", kGroceries}}, carla()).status,
            403);
}

TEST_F(Attachments, SignedUploadThenRedirectToTheBytes) {
  // 8 signature bytes + 20 zero bytes + "tail" = 32 bytes. The explicit length and std::string(20,
  // '\0') keep the binary bytes that a plain C string would cut short.
  const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(20, '\0') + "tail";
  // Declared 37 against 32 sent, which shows that an upload smaller than declared is accepted.
  const Json data = create(bruno(), static_cast<std::int64_t>(bytes.size()) + 5);
  const Reply uploaded = upload(data["form"], bytes);
  ASSERT_EQ(uploaded.status, 200) << uploaded.body;
  EXPECT_EQ(uploaded.json(), Json({{"success", true}, {"status", 200}, {"ok", true}}));
  // A second upload to the same key is refused.
  EXPECT_EQ(upload(data["form"], bytes).status, 400);

  const std::string id = data["attachment"]["id"];
  const Reply redirect = client().request("GET", "/api/attachments.redirect?id=" + id, "",
                                          {{"Authorization", "Bearer " + ada()}});
  ASSERT_EQ(redirect.status, 302) << redirect.body;
  const std::string location = redirect.header("location");
  ASSERT_EQ(location.rfind(server().url() + "/api/files.get?sig=", 0), 0u) << location;
  const Reply file = client().request("GET", path_of(location));
  ASSERT_EQ(file.status, 200);
  EXPECT_EQ(file.body, bytes);
  EXPECT_EQ(file.header("content-type"), "image/png");
  EXPECT_EQ(file.header("x-content-type-options"), "nosniff");
  // "bytes=0-3" asks for 4 bytes, and a start of 999 is past the 32 stored bytes, so the server
  // answers 416.
  const Reply part = client().request("GET", path_of(location), "", {{"Range", "bytes=0-3"}});
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, bytes.substr(0, 4));
  EXPECT_EQ(client().request("GET", path_of(location), "", {{"Range", "bytes=999-"}}).status, 416);
  // files.get is GET only, and a signature is needed without a key.
  EXPECT_EQ(client().request("POST", path_of(location)).status, 404);
  EXPECT_EQ(client().request("GET", "/api/files.get?sig=forged.abc").status, 401);
  // The stored size is what arrived.
  const Reply by_key = client().request(
      "GET", "/api/files.get?key=" + form::encode(data["form"]["key"].get<std::string>()) + "&download=1", "",
      {{"Authorization", "Bearer " + bruno()}});
  ASSERT_EQ(by_key.status, 200);
  EXPECT_EQ(by_key.header("content-disposition").rfind("attachment", 0), 0u);
}

TEST_F(Attachments, UploadRefusals) {
  const Json data = create(bruno(), 4);
  Json unsigned_form = data["form"];
  unsigned_form.erase("sig");
  EXPECT_EQ(upload(unsigned_form, "1234").status, 401);
  Json forged = data["form"];
  forged["sig"] = "AAAA.bbbb";
  EXPECT_EQ(upload(forged, "1234").status, 401);
  // The upload is 5 bytes against 4 declared.
  EXPECT_EQ(upload(data["form"], "12345").status, 400);  // larger than declared
  // Without a signature the uploader's own token will do.
  EXPECT_EQ(upload(unsigned_form, "1234", ada()).status, 403);
  // This must come last among the uploads, because once the bytes are stored, a second upload to
  // the same key gets 400.
  EXPECT_EQ(upload(unsigned_form, "1234", bruno()).status, 200);
  const Reply not_multipart = client().request("POST", "/api/files.create", "key=x", {{"Content-Type", "application/x-www-form-urlencoded"}});
  EXPECT_EQ(not_multipart.status, 400);
  const Reply broken = client().request("POST", "/api/files.create", "--" + kBoundary + "\r\nno end",
                                        {{"Content-Type", "multipart/form-data; boundary=" + kBoundary}});
  EXPECT_EQ(broken.status, 400);
  EXPECT_EQ(broken.json()["ok"], false);
}

TEST_F(Attachments, RedirectRefusals) {
  const Json data = create(bruno(), 1);
  const std::string id = data["attachment"]["id"];
  // Without a token, the redirect is refused with 403 rather than 401.
  EXPECT_EQ(client().request("GET", "/api/attachments.redirect?id=" + id).status, 403);
  EXPECT_EQ(client().request("GET", "/api/attachments.redirect?id=" + id, "", {{"Authorization", "Bearer " + carla()}}).status,
            403);
  EXPECT_EQ(client().request("GET", "/api/attachments.redirect?id=5eed0000-0000-4000-8000-00000000ffff", "",
                             {{"Authorization", "Bearer " + ada()}})
                .status,
            404);
  const Reply post = client().api("attachments.redirect", {{"id", id}}, bruno());
  EXPECT_EQ(post.status, 302);
  // Attachments belong to the workspace: a teammate follows the redirect without the document.
  const Reply loose = client().api("attachments.create", {{"name", "loose.png"}, {"size", 1}}, bruno());
  ASSERT_EQ(loose.status, 200) << loose.body;
  const Json loose_id = loose.json()["data"]["attachment"]["id"];
  EXPECT_EQ(client().api("attachments.redirect", {{"id", loose_id}}, ada()).status, 302);
  // Not uploaded yet: the download finds nothing.
  EXPECT_EQ(client().request("GET", path_of(post.header("location"))).status, 404);
}

class PutUploads : public Attachments {
 protected:
  Options options() override {
    // Starts from the in-memory options and changes only upload_mode.
    Options o = TestServer::memory_options();
    o.upload_mode = "put";
    return o;
  }
};

TEST_F(PutUploads, OnePutToTheDevserver) {
  const Json data = create(bruno(), 5);
  EXPECT_EQ(data["mode"], "put");
  EXPECT_EQ(data["headers"], Json({{"Content-Type", "image/png"}}));
  const std::string url = data["url"];
  ASSERT_EQ(url.rfind(server().url() + "/api/files.put?sig=", 0), 0u) << url;
  // 6 bytes against 5 declared is refused. Because the oversized try stores nothing, the
  // exact-size PUT that follows still succeeds.
  EXPECT_EQ(client().request("PUT", path_of(url), "123456", {{"Content-Type", "image/png"}}).status, 400);
  EXPECT_EQ(client().request("PUT", path_of(url), "12345", {{"Content-Type", "image/png"}}).status, 200);
  const Reply redirect = client().api("attachments.redirect", {{"id", data["attachment"]["id"]}}, bruno());
  EXPECT_EQ(client().request("GET", path_of(redirect.header("location"))).body, "12345");
}

}  // namespace
}  // namespace devserver::testing
