/*
 * Works out one user's access level to a collection or document and turns it into ability flags.
 * Levels are ordered none < read < read_write < admin, so sources of access are combined with max
 * and caps are applied with min. An Access object caches collections by id, collection levels and
 * all of the user's document memberships on first use. A change in the store after that first read
 * is not seen by the same object.
 */
#include "access.hpp"

#include <algorithm>

namespace devserver {

Level level_of_permission(const std::string& permission) {
  if (permission == "admin") return Level::admin;
  if (permission == "read_write") return Level::read_write;
  if (permission == "read") return Level::read;
  // Any other text, empty included, grants nothing.
  return Level::none;
}

std::optional<Collection> Access::collection_by_id(const std::string& id) {
  auto found = collections_.find(id);
  // A missing collection is cached as nullopt as well, so an unknown id reaches the store only
  // once.
  if (found == collections_.end()) found = collections_.emplace(id, store_.collection(id)).first;
  return found->second;
}

std::optional<Membership> Access::my_document_membership(const std::string& document_id) {
  // The first lookup loads every document membership of the user, keyed by document id; each one
  // returned must carry a document_id, since it is dereferenced as the key.
  if (!document_memberships_) {
    document_memberships_.emplace();
    for (Membership& m : store_.document_memberships_of(user_.id)) {
      document_memberships_->emplace(*m.document_id, std::move(m));
    }
  }
  const auto found = document_memberships_->find(document_id);
  if (found == document_memberships_->end()) return std::nullopt;
  return found->second;
}

Level Access::collection_level(const Collection& c, bool in_trash) {
  // These exclusions come before the cache, so the cached level never depends on `in_trash`, which
  // only decides whether this point is reached.
  if (c.team_id != user_.team_id || (c.deleted_at && !in_trash) || user_.suspended) return Level::none;
  if (const auto cached = collection_levels_.find(c.id); cached != collection_levels_.end()) return cached->second;
  Level level = Level::none;
  if (const auto membership = store_.collection_membership(c.id, user_.id)) {
    level = level_of_permission(membership->permission);
  }
  // Raises the level for non-guests. Any team-wide value other than "read_write" gives read: a
  // member with a "read" membership in a "read_write" collection gets read_write, and one with
  // "admin" keeps admin.
  if (c.permission && !user_.is_guest()) {
    // "admin" as a team-wide value only lets non-members read.
    level = std::max(level, *c.permission == "read_write" ? Level::read_write : Level::read);
  }
  // Viewers are capped at read whatever their membership says.
  if (user_.is_viewer()) level = std::min(level, Level::read);
  collection_levels_[c.id] = level;
  return level;
}

CollectionAbilities Access::collection(const Collection& c) {
  CollectionAbilities a;
  const Level level = collection_level(c);
  a.read = level >= Level::read;
  // A team admin may create documents in any collection they can read, even at level read.
  a.create_document = a.read && (level >= Level::read_write || user_.is_admin()) && !user_.is_viewer();
  const bool mine_to_manage = level == Level::admin || user_.is_admin();
  // Update needs the same team, a live collection and either a collection admin membership or team
  // admin rights; guests never update.
  a.update = c.team_id == user_.team_id && !c.deleted_at && mine_to_manage && !user_.is_guest();
  a.remove = a.update;
  a.share = a.read && team_.sharing && c.sharing && !user_.is_guest();
  return a;
}

Level Access::document_level(const Document& d) {
  if (d.team_id != user_.team_id || user_.suspended) return Level::none;
  Level level = Level::none;
  if (!d.published_at) {
    // Drafts: their author, and whoever was given the document itself.
    if (d.created_by == user_.id) level = Level::admin;
  } else if (d.collection_id) {
    if (const auto c = collection_by_id(*d.collection_id)) {
      // A trashed document keeps the access its collection gave, so it can be seen and restored.
      const Level in_collection = collection_level(*c, d.deleted_at.has_value());
      level = in_collection;
      // A team admin who can read the collection can also edit in it.
      if (in_collection >= Level::read && user_.is_admin()) level = std::max(level, Level::read_write);
    }
  }
  // A direct membership can only raise the level, and it is the one way, besides authorship, to
  // reach a draft.
  if (const auto membership = my_document_membership(d.id)) {
    level = std::max(level, level_of_permission(membership->permission));
  }
  if (user_.is_viewer()) level = std::min(level, Level::read);
  return level;
}

DocumentAbilities Access::document(const Document& d) {
  DocumentAbilities a;
  const Level level = document_level(d);
  const bool live = !d.deleted_at;
  // A deleted document stays readable only at read_write or above, the same level that allows it
  // to be restored.
  a.read = level >= Level::read && (live || level >= Level::read_write);
  a.update = live && level >= Level::read_write;
  a.remove = a.update;
  a.manage_users = a.update;
  // Children hang only under published documents.
  a.create_child = a.update && d.published_at.has_value();
  a.restore = !live && level >= Level::read_write;
  bool collection_shares = true;
  if (d.collection_id) {
    const auto c = collection_by_id(*d.collection_id);
    // A collection that cannot be found blocks sharing; a document with no collection depends only
    // on the team's setting.
    collection_shares = c && c->sharing;
  }
  a.share = live && a.read && team_.sharing && collection_shares && !user_.is_guest();
  return a;
}

bool Access::can_create_collection() const {
  if (user_.is_guest() || user_.is_viewer() || user_.suspended) return false;
  return user_.is_admin() || team_.member_collection_create;
}

bool Access::can_manage_share(const Share& share) {
  if (share.team_id != user_.team_id) return false;
  // The share's creator and team admins may manage it without any access to its target.
  if (share.created_by == user_.id || user_.is_admin()) return true;
  if (share.document_id) {
    if (const auto d = store_.document(*share.document_id)) return document(*d).update;
  }
  if (share.collection_id) {
    if (const auto c = collection_by_id(*share.collection_id)) return collection(*c).update;
  }
  return false;
}

}  // namespace devserver
