// Outline's answer shapes for users, teams, collections, documents, memberships, shares,
// attachments and policies (the JSON an API client sees without an x-api-version header).
#pragma once

#include "access.hpp"
#include "http_types.hpp"
#include "store.hpp"

#include <map>
#include <string>

namespace devserver {

class Presenter {
 public:
  // `viewer` decides which e-mail addresses are shown; null for deliveries to other services.
  Presenter(Store& store, std::string base_url, const User* viewer, const Team* viewer_team)
      : store_(store), base_url_(std::move(base_url)), viewer_(viewer), viewer_team_(viewer_team) {}

  Json user(const User& user, bool details = false) const;
  Json user_by_id(const std::string& id) const;  // null when unknown; never with e-mail
  Json team(const Team& team) const;
  Json collection(const Collection& collection) const;
  Json document(const Document& document) const;
  Json membership(const Membership& membership) const;
  Json share(const Share& share) const;
  Json attachment(const Attachment& attachment) const;

 private:
  bool may_see_email(const User& user) const;
  bool collection_deleted(const std::string& id) const;  // missing counts as deleted

  Store& store_;
  std::string base_url_;
  const User* viewer_;
  const Team* viewer_team_;
  // A presenter lives for one answer, so these lookups cannot go stale.
  mutable std::map<std::string, Json> users_by_id_;  // createdBy and updatedBy are often the same
  mutable std::map<std::string, bool> collection_deleted_;  // lists share a few collections
};

Json collection_policy(const Collection& collection, const CollectionAbilities& abilities);
Json document_policy(const Document& document, const DocumentAbilities& abilities);

std::string document_path(const Document& document);      // "/doc/<slug>-<urlId>"
std::string collection_path(const Collection& collection);  // "/collection/<slug>-<urlId>"

struct TaskCount {
  int completed = 0;
  int total = 0;
};
TaskCount count_tasks(const std::string& markdown);

}  // namespace devserver
