// Uploads and images of notes: which addresses may receive the token, the file streamed from the
// disk as a form or a PUT, and images fetched through the redirect and kept for offline use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "note_images.h"
#include "outline_addresses.h"
#include "test_server.h"
#include "test_support.h"
#include "token_cache.h"
#include "uploads.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using testing::Answer;
using testing::HostFixture;
using testing::Request;
using testing::TestServer;

// The test server's address comes first; the other values are the same for every test here.
Config config_for(const TestServer& server) { return Config{server.url(), "client-1", "doc", ""}; }

// A file in a fresh folder, and the chooser's reference to it.
struct ChosenFile {
  // Writes the bytes into a folder named by process id and file name, and registers the path with
  // the fixture's picked-file store. The uri, size and name the store reports are what the tests
  // later pass on. If the store refuses, the test fails and the fields stay empty or zero.
  ChosenFile(HostFixture& f, const std::string& name, const std::string& bytes) {
    folder = fs::temp_directory_path() / ("tarn-upload-" + std::to_string(::getpid()) + "-" + name);
    fs::create_directories(folder);
    path = folder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    auto picked = f.state.picked.remember(path.string());
    EXPECT_TRUE(picked.has_value());
    uri = picked ? picked->uri : "";
    size = picked ? picked->size : 0;
    name_seen = picked ? picked->name : "";
  }
  // Removes the folder with the file in it when the object goes out of scope.
  ~ChosenFile() { fs::remove_all(folder); }
  fs::path folder, path;
  std::string uri, name_seen;
  std::uint64_t size = 0;
};

TEST(OutlineAddresses, TokenOnlyForOutlinesOwnUnsignedUploadRoute) {
  const std::string outline = "https://wiki.example.org/base/";
  struct Case {
    std::string url;
    std::vector<std::pair<std::string, std::string>> form;
    bool token;
  };
  const std::vector<Case> cases = {
      {"https://wiki.example.org/base/api/files.create", {{"key", "k"}}, true},
      {"https://WIKI.example.org:443/base/api/files.create", {}, true},
      {"https://wiki.example.org/base/api/files.create", {{"sig", "signed"}}, false},
      {"https://wiki.example.org/base/api/files.create", {{"sig", ""}}, true},
      {"http://wiki.example.org/base/api/files.create", {}, false},
      {"https://wiki.example.org:8443/base/api/files.create", {}, false},
      {"https://wiki.example.org.evil.test/base/api/files.create", {}, false},
      {"https://wiki.example.org/base/api/../api/files.create", {}, true},
      {"https://wiki.example.org/api/files.create", {}, false},
      {"https://wiki.example.org/base/api/documents.delete", {}, false},
      {"https://bucket.s3.example/upload", {}, false},
  };
  // The url goes into the failure message, so a failing row names itself.
  for (const Case& c : cases) EXPECT_EQ(upload_needs_token(outline, c.url, c.form), c.token) << c.url;
}

// Images are accepted only from the same scheme, host and port as `outline`, and only on the
// attachments.redirect and files.get routes.
TEST(OutlineAddresses, ImagesOnlyFromTheAttachmentAndFileRoutes) {
  const std::string outline = "http://127.0.0.1:3000";
  EXPECT_TRUE(is_outline_attachment(outline, "http://127.0.0.1:3000/api/attachments.redirect?id=1"));
  EXPECT_TRUE(is_outline_attachment(outline, "http://127.0.0.1:3000/api/files.get?sig=x"));
  EXPECT_FALSE(is_outline_attachment(outline, "http://127.0.0.1:3000/api/documents.info"));
  EXPECT_FALSE(is_outline_attachment(outline, "http://127.0.0.1:3001/api/files.get?sig=x"));
  EXPECT_FALSE(is_outline_attachment(outline, "file:///api/files.get"));
  EXPECT_FALSE(is_outline_attachment(outline, "not an address"));
  // A root-relative Location is resolved against the request's address; one with another scheme
  // gives nullopt.
  EXPECT_EQ(resolve_location("http://a.test/api/x?id=1", "/api/files.get?sig=2"),
            "http://a.test/api/files.get?sig=2");
  EXPECT_EQ(resolve_location("http://a.test/x", "ftp://a.test/y"), std::nullopt);
}

TEST(Uploads, StreamsTheFileAfterTheFormFieldsWithoutATokenWhenSigned) {
  TestServer server([](const Request&) { return Answer::json(200, R"({"success":true})"); });
  HostFixture f(config_for(server));
  set_tokens(f.state, Tokens{"secret-token", std::nullopt, std::nullopt});
  // Over 300000 bytes with embedded zeros, so the whole file must reach the body unchanged.
  std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300000, '\0') + "end";
  ChosenFile file(f, "lake.png", bytes);
  EXPECT_EQ(file.size, bytes.size());
  EXPECT_EQ(file.name_seen, "lake.png");

  // The third field, false here and true in the PUT test, picks a form over a PUT. The form has a
  // sig field, so no Authorization header is expected even though a token is stored. The file part
  // carries the file name given in the request, not the name on disk.
  UploadRequest upload{file.uri, server.url() + "/api/files.create", false,
                       {{"key", "uploads/1/lake.png"}, {"sig", "s1"}}, {}, "lake%20x.png", "image/png"};
  auto sent = tarn_upload(f.host, upload);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(sent->status, 200);
  Request request = server.requests().at(0);
  EXPECT_EQ(request.header("authorization"), "");
  EXPECT_NE(request.header("content-type").find("multipart/form-data; boundary="), std::string::npos);
  const std::string& body = request.body;
  size_t key = body.find("name=\"key\"\r\n\r\nuploads/1/lake.png\r\n");
  size_t sig = body.find("name=\"sig\"\r\n\r\ns1\r\n");
  size_t part = body.find("name=\"file\"; filename=\"lake%20x.png\"\r\nContent-Type: image/png\r\n\r\n");
  ASSERT_NE(part, std::string::npos) << body.substr(0, 400);
  // The form fields must come in their given order, with the file part after all of them.
  EXPECT_LT(key, sig);
  EXPECT_LT(sig, part);
  EXPECT_NE(body.find(bytes), std::string::npos);
}

TEST(Uploads, UnsignedFormToOutlineCarriesTheToken) {
  TestServer server([](const Request&) { return Answer::json(200, R"({"success":true})"); });
  HostFixture f(config_for(server));
  set_tokens(f.state, Tokens{"secret-token", std::nullopt, std::nullopt});
  ChosenFile file(f, "a.txt", "hello");
  // No sig field in the form, so the stored token is sent as a Bearer header.
  auto sent = tarn_upload(f.host, {file.uri, server.url() + "/api/files.create", false, {{"key", "k"}}, {}, "a.txt", ""});
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(server.requests().at(0).header("authorization"), "Bearer secret-token");
}

// The given headers are sent, but an Authorization header among them is dropped, and the stored
// token is not added either.
TEST(Uploads, PutSendsTheBytesWithTheGivenHeadersButNeverTheToken) {
  TestServer server([](const Request&) { return Answer::text(200, "text/plain", ""); });
  HostFixture f(config_for(server));
  set_tokens(f.state, Tokens{"secret-token", std::nullopt, std::nullopt});
  ChosenFile file(f, "doc.pdf", "%PDF-1.4 body");
  UploadRequest upload{file.uri, server.url() + "/bucket/key?X-Sig=1", true, {},
                       {{"Content-Type", "application/pdf"}, {"Authorization", "Bearer forged"}, {"X-Amz-Acl", "private"}},
                       "doc.pdf", "application/pdf"};
  auto sent = tarn_upload(f.host, upload);
  ASSERT_TRUE(sent) << sent.error();
  Request request = server.requests().at(0);
  EXPECT_EQ(request.method, "PUT");
  EXPECT_EQ(request.body, "%PDF-1.4 body");
  EXPECT_EQ(request.header("content-type"), "application/pdf");
  EXPECT_EQ(request.header("x-amz-acl"), "private");
  EXPECT_EQ(request.header("authorization"), "");
}

TEST(Uploads, RefusesOtherSchemesAndFilesNeverChosen) {
  TestServer server([](const Request&) { return Answer::json(200, "{}"); });
  HostFixture f(config_for(server));
  set_tokens(f.state, Tokens{"t", std::nullopt, std::nullopt});
  ChosenFile file(f, "a.txt", "x");
  // A file address, another scheme, a script address and a bare path are each refused.
  for (const std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "javascript:alert(1)", "/api/files.create"}) {
    auto sent = tarn_upload(f.host, {file.uri, url, false, {}, {}, "a.txt", ""});
    EXPECT_FALSE(sent) << url;
  }
  // A uri the picked-file store never handed out is refused with the store's own message.
  auto unknown = tarn_upload(f.host, {"picked:forged", server.url() + "/api/files.create", false, {}, {}, "x", ""});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "File non scelto.");
  // None of the refused uploads reaches the server.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(NoteImages, FollowsTheRedirectWithoutTheTokenAndServesTheKeptCopyWhenTheServerIsDown) {
  std::atomic<bool> down{false};
  TestServer server([&](const Request& request) {
    if (down) return Answer::json(503, "{}");
    if (request.target.starts_with("/api/attachments.redirect")) {
      Answer redirect = Answer::text(302, "text/plain", "");
      redirect.headers.emplace_back("Location", "/api/files.get?sig=abc");
      return redirect;
    }
    return Answer::text(200, "image/png", "PNGBYTES");
  });
  HostFixture f(config_for(server));
  // The per-process cache folder is cleared first, so the first fetch cannot be served from a copy
  // left by an earlier run.
  f.host.image_cache_dir = (fs::temp_directory_path() / ("tarn-images-" + std::to_string(::getpid()))).string();
  fs::remove_all(f.host.image_cache_dir);
  set_tokens(f.state, Tokens{"secret-token", std::nullopt, std::nullopt});
  const std::string url = server.url() + "/api/attachments.redirect?id=1";

  auto image = fetch_note_image(f.host, url);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->bytes, "PNGBYTES");
  EXPECT_EQ(image->content_type, "image/png");
  auto requests = server.requests();
  // One request to the redirect route carrying the token, then one to the Location target without
  // it.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("authorization"), "Bearer secret-token");
  EXPECT_EQ(requests[1].target, "/api/files.get?sig=abc");
  EXPECT_EQ(requests[1].header("authorization"), "");

  // From here the server answers 503: the image fetched above comes from the kept copy, while an
  // id never fetched fails.
  down = true;
  auto kept = fetch_note_image(f.host, url);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->bytes, "PNGBYTES");
  EXPECT_FALSE(fetch_note_image(f.host, server.url() + "/api/attachments.redirect?id=2"));
  fs::remove_all(f.host.image_cache_dir);
}

TEST(NoteImages, RefusesOtherAddressesAndAnswersThatAreNotImages) {
  // The server answers every request with HTML, so any fetch that reaches it must be refused as
  // not an image.
  TestServer server([](const Request&) { return Answer::text(200, "text/html", "<script>"); });
  HostFixture f(config_for(server));
  set_tokens(f.state, Tokens{"secret-token", std::nullopt, std::nullopt});
  EXPECT_FALSE(fetch_note_image(f.host, "http://elsewhere.test/api/files.get?sig=1"));
  EXPECT_FALSE(fetch_note_image(f.host, server.url() + "/api/documents.export"));
  // Another host and a non-image route are refused before any request is sent.
  EXPECT_EQ(server.request_count(), 0u);
  // The files.get route is allowed and does reach the server, but its HTML answer is refused.
  EXPECT_FALSE(fetch_note_image(f.host, server.url() + "/api/files.get?sig=1"));
}

}  // namespace
}  // namespace tarn
