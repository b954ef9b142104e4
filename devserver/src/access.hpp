// What one user may do with collections and documents, following Outline's policies for the
// methods served here: private collections are visible to their members only; a team-wide
// "read" / "read_write" permission opens a collection to every non-guest member (viewers only
// ever read); document memberships (inherited by child documents) add access; team admins
// manage every collection of their team and edit in every collection they can read; drafts
// belong to their author and to the document's members.
#pragma once

#include "store.hpp"

#include <map>
#include <optional>
#include <string>

namespace devserver {

enum class Level { none = 0, read = 1, read_write = 2, admin = 3 };

Level level_of_permission(const std::string& permission);

struct CollectionAbilities {
  bool read = false;
  bool create_document = false;
  bool update = false;  // rename, members
  bool remove = false;  // collections.delete
  bool share = false;
};

struct DocumentAbilities {
  bool read = false;
  bool update = false;
  bool remove = false;
  bool share = false;
  bool manage_users = false;
  bool create_child = false;
  bool restore = false;
};

class Access {
 public:
  Access(Store& store, User user, Team team) : store_(store), user_(std::move(user)), team_(std::move(team)) {}

  // `in_trash`: as if the collection had not been deleted (for documents in the trash).
  Level collection_level(const Collection& collection, bool in_trash = false);
  CollectionAbilities collection(const Collection& collection);
  // Access to a document as if it were not deleted.
  Level document_level(const Document& document);
  DocumentAbilities document(const Document& document);
  bool can_create_collection() const;
  bool can_create_draft() const { return !user_.is_guest() && !user_.is_viewer(); }
  bool can_manage_share(const Share& share);

 private:
  std::optional<Collection> collection_by_id(const std::string& id);
  std::optional<Membership> my_document_membership(const std::string& document_id);

  Store& store_;
  User user_;
  Team team_;
  std::map<std::string, std::optional<Collection>> collections_;
  std::map<std::string, Level> collection_levels_;
  std::optional<std::map<std::string, Membership>> document_memberships_;
};

}  // namespace devserver
