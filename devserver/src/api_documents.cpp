// documents.info, .list, .search, .create, .update, .delete.
#include "api_error.hpp"
#include "api_router.hpp"
#include "app.hpp"
#include "crypto.hpp"
#include "ids.hpp"
#include "markdown_rewrite.hpp"
#include "search_snippet.hpp"

#include <algorithm>
#include <limits>
#include <set>

namespace devserver {

namespace {

constexpr std::size_t kMaxTitle = 100;
constexpr std::size_t kMaxText = 1536000;

// Unless the app runs with the verbatim option, text goes through markdown::rewrite before
// storage. Create and every update edit mode route their text through here.
std::string stored_text(const ApiCall& call, const std::string& text) {
  return call.app.options().verbatim ? text : markdown::rewrite(text);
}

std::optional<std::string> checked_title(const Params& p) {
  return p.max_length("title", kMaxTitle, "Document title must be 100 characters or less (title)");
}

std::optional<std::string> checked_text(const Params& p) {
  return p.max_length("text", kMaxText, "text: String must contain at most 1536000 character(s)");
}

// The statuses asked for in `statusFilter`, or nullopt when none was given.
std::optional<std::set<std::string>> status_filter(const Params& p) {
  // Any entry that is not one of the three status strings rejects the whole filter. An empty array
  // gives an empty set, which differs from no filter: readable_documents then admits neither
  // published documents nor drafts.
  const Json* list = p.array("statusFilter");
  if (!list) return std::nullopt;
  std::set<std::string> statuses;
  for (const Json& item : *list) {
    if (!item.is_string() || (item != "published" && item != "draft" && item != "archived")) {
      throw validation_error(
          "statusFilter: Invalid enum value. Expected 'published' | 'draft' | 'archived'");
    }
    statuses.insert(item.get<std::string>());
  }
  return statuses;
}

// Used after create and update. The single policy reflects the caller's abilities on the document
// as just saved.
HttpResponse document_answer(ApiCall& call, const Document& d) {
  const DocumentAbilities abilities = call.access().document(d);
  return api_ok(call.presenter().document(d), Json::array({document_policy(d, abilities)}));
}

// Whether `d` lies in the subtree below `ancestor_id`.
bool is_below(Store& store, const Document& d, const std::string& ancestor_id) {
  // The predicate matches only ancestor_id, so this is true when that id appears among d's
  // ancestors.
  return nearest_ancestor(store, d, [&](const std::string& id) { return id == ancestor_id; }).has_value();
}

// ---- documents.info -----------------------------------------------------------------------

HttpResponse documents_info(ApiCall& call) {
  const Params& p = call.params;
  Store& store = call.app.store();
  // The document is wrapped as {"document": …} when either apiVersion or the x-api-version header
  // is 2 or more. atoi yields 0 for a non-numeric header, so a header like "abc" leaves the answer
  // unwrapped.
  const bool wrap = p.integer("apiVersion", 0, 100).value_or(0) >= 2 ||
                    std::atoi(call.request.header("x-api-version").value_or("0").c_str()) >= 2;
  auto answer = [&](Json document, Json policies) {
    return api_ok(wrap ? Json{{"document", std::move(document)}} : std::move(document), std::move(policies));
  };
  // Share access needs no signed-in identity. The share id may be a UUID or a url id. The share
  // must be unrevoked, published and tied to a document, and share readers get an empty policies
  // array.
  if (const auto share_id = p.string("shareId")) {
    auto share = ids::is_uuid(*share_id) ? store.share(*share_id) : store.share_by_url_id(*share_id);
    if (!share || share->revoked_at || !share->published || !share->document_id) {
      throw not_found("Document could not be found");
    }
    auto d = store.document(*share->document_id);
    // An explicit id must name the shared document itself or, when the share includes children, a
    // document below it. Example: for a share on A with include_child_documents, A's grandchild is
    // served; without the flag it is an authorization error. An id that finds nothing falls
    // through to not found.
    if (p.has("id")) {
      d = find_document(store, p.required_id("id"));
      if (d && d->id != *share->document_id &&
          !(share->include_child_documents && is_below(store, *d, *share->document_id))) {
        throw authorization_error();
      }
    }
    // Trashed documents are never served through a share, even a valid one.
    if (!d || d->deleted_at) throw not_found("Document could not be found");
    return answer(call.presenter().document(*d), Json::array());
  }
  if (!call.identity) throw authentication_required();
  const auto d = find_document(store, p.required_id("id"));
  if (!d) throw not_found("Document could not be found");
  const DocumentAbilities abilities = call.access().document(*d);
  // A trashed document the caller cannot read reports not found, while a live one reports an
  // authorization error. A trashed document the caller can read is still returned.
  if (!abilities.read) {
    if (d->deleted_at) throw not_found("Document could not be found");
    throw authorization_error();
  }
  return answer(call.presenter().document(*d), Json::array({document_policy(*d, abilities)}));
}

// ---- documents.list -----------------------------------------------------------------------

// Documents `call.user()` can read, with their abilities, minus drafts unless asked for.
struct Visible {
  Document document;
  DocumentAbilities abilities;
};

// Scans every undeleted document in the caller's team, applies the status flags, then checks
// access for each one. With no filter, only published documents pass. {"draft"} keeps only drafts,
// and {"published","draft"} keeps both. "archived" is accepted but changes nothing here, because a
// document passes only through one of the other two flags.
std::vector<Visible> readable_documents(ApiCall& call, const std::optional<std::set<std::string>>& statuses) {
  const bool published = !statuses || statuses->count("published");
  const bool drafts = statuses && statuses->count("draft");
  std::vector<Visible> out;
  Access& access = call.access();
  for (Document& d : call.app.store().team_documents(call.user().team_id)) {
    if (d.deleted_at) continue;
    if (d.published_at ? !published : !drafts) continue;
    const DocumentAbilities abilities = access.document(d);
    if (!abilities.read) continue;
    out.push_back({std::move(d), abilities});
  }
  return out;
}

// collectionId and userId each fall back to a second parameter name. A given collection is checked
// for read access first, so an unreadable collection raises an error instead of returning an empty
// list.
HttpResponse documents_list(ApiCall& call) {
  const Params& p = call.params;
  const Pagination page = call.pagination();
  auto collection_id = p.uuid("collectionId");
  if (!collection_id) collection_id = p.uuid("collection");
  // An explicit null parentDocumentId means top-level documents only. A UUID means direct children
  // of that parent, and an absent key applies no parent filter.
  const bool top_level_only = p.has("parentDocumentId") && p.is_null("parentDocumentId");
  const auto parent_id = p.uuid("parentDocumentId");
  auto user_id = p.uuid("userId");
  if (!user_id) user_id = p.uuid("user");
  const auto statuses = status_filter(p);
  const std::string sort =
      p.one_of("sort", {"createdAt", "updatedAt", "publishedAt", "index", "title", "popularityScore"})
          .value_or("updatedAt");
  // Only the exact string "ASC" sorts ascending; "asc" or any other value sorts descending.
  const bool ascending = p.string("direction").value_or("DESC") == "ASC";
  p.uuid("backlinkDocumentId");

  if (collection_id) collection_allowing(call, *collection_id, [](const CollectionAbilities& a) { return a.read; });
  std::vector<Visible> docs = readable_documents(call, statuses);
  std::erase_if(docs, [&](const Visible& v) {
    const Document& d = v.document;
    // Both sides are optional, so a draft with no collection never matches a given collectionId.
    if (collection_id && d.collection_id != collection_id) return true;
    if (parent_id && d.parent_document_id != parent_id) return true;
    if (top_level_only && d.parent_document_id) return true;
    // A user filter keeps documents the user created or is listed as a collaborator on.
    if (user_id && d.created_by != *user_id &&
        std::find(d.collaborator_ids.begin(), d.collaborator_ids.end(), *user_id) == d.collaborator_ids.end()) {
      return true;
    }
    return false;
  });
  // Direction is ignored here. Because the sort is stable, equal positions keep the order
  // readable_documents produced.
  if (sort == "index") {
    // The collection's own order: its top-level documents as the tree holds them.
    std::erase_if(docs, [](const Visible& v) { return v.document.parent_document_id.has_value(); });
    std::stable_sort(docs.begin(), docs.end(),
                     [](const Visible& a, const Visible& b) { return a.document.position < b.document.position; });
  } else {
    // Keys are compared as text. "popularityScore" and "updatedAt" both fall to updated_at.
    // Unpublished documents get "" under publishedAt, so they come first ascending and last
    // descending.
    auto key = [&](const Document& d) -> std::string {
      if (sort == "createdAt") return d.created_at;
      if (sort == "publishedAt") return d.published_at.value_or("");
      if (sort == "title") return d.title;
      return d.updated_at;
    };
    std::stable_sort(docs.begin(), docs.end(), [&](const Visible& a, const Visible& b) {
      const std::string ka = key(a.document);
      const std::string kb = key(b.document);
      if (ka != kb) return ascending ? ka < kb : kb < ka;
      // Ties break by id ascending whatever the direction, so equal keys keep the same order from
      // page to page.
      return a.document.id < b.document.id;
    });
  }
  const Presenter present = call.presenter();
  Json data = Json::array();
  Json policies = Json::array();
  for (const Visible& v : page.slice(docs)) {
    data.push_back(present.document(v.document));
    policies.push_back(document_policy(v.document, v.abilities));
  }
  // The total counts every document after filtering, not just the slice returned.
  return api_ok(std::move(data), std::move(policies), page.json(call.method, static_cast<std::int64_t>(docs.size())));
}

// ---- documents.search ---------------------------------------------------------------------

HttpResponse documents_search(ApiCall& call) {
  const Params& p = call.params;
  Store& store = call.app.store();
  const Pagination page = call.pagination();
  const std::string query = p.string("query").value_or("");
  const auto collection_id = p.uuid("collectionId");
  const auto user_id = p.uuid("userId");
  const auto document_id = p.uuid("documentId");
  const auto date_filter = p.one_of("dateFilter", {"day", "week", "month", "year"});
  const auto sort = p.one_of("sort", {"createdAt", "updatedAt", "title"});
  const bool ascending = p.string("direction").value_or("DESC") == "ASC";
  const auto max_words = p.integer("snippetMaxWords", 1, 1000).value_or(30);
  p.integer("snippetMinWords", 1, 1000);
  auto statuses = status_filter(p);
  // Search defaults to published documents and drafts together, whereas documents.list defaults to
  // published only.
  if (!statuses) statuses = std::set<std::string>{"published", "draft"};

  if (collection_id) collection_allowing(call, *collection_id, [](const CollectionAbilities& a) { return a.read; });
  std::string since;
  if (date_filter) {
    // One day in milliseconds. Month and year are fixed at 30 and 365 days, so "week" reaches back
    // 604800000 ms from the app clock.
    const std::int64_t day = 24LL * 3600 * 1000;
    const std::int64_t span = *date_filter == "day" ? day : *date_filter == "week" ? 7 * day
                              : *date_filter == "month"                          ? 30 * day
                                                                                 : 365 * day;
    // since is text compared with updated_at as text below; an empty since disables the date
    // check.
    since = iso8601(call.app.clock().now_ms() - span);
  }
  const std::vector<std::string> terms = search::terms_of(query);
  struct Hit {
    Visible visible;
    double ranking = 0;
    std::string plain;
  };
  std::vector<Hit> hits;
  for (Visible& v : readable_documents(call, statuses)) {
    const Document& d = v.document;
    if (collection_id && d.collection_id != collection_id) continue;
    if (user_id && d.created_by != *user_id) continue;
    // documentId limits results to that document and everything below it.
    if (document_id && d.id != *document_id && !is_below(store, d, *document_id)) continue;
    if (!since.empty() && d.updated_at < since) continue;
    Hit hit{std::move(v), 0, {}};
    if (!terms.empty()) {  // without terms there is nothing to rank or quote
      hit.plain = search::plain_text(hit.visible.document.text);
      hit.ranking = search::rank(hit.visible.document.title, hit.plain, terms);
      // When terms exist, documents ranking zero or less are dropped. With no terms, every
      // filtered document is a hit with ranking 0.
      if (hit.ranking <= 0) continue;
    }
    hits.push_back(std::move(hit));
  }
  // With an explicit sort, that key and direction decide the order; otherwise higher ranking comes
  // first. Equal keys or rankings fall back to the most recently updated first, regardless of
  // direction.
  std::stable_sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
    const Document& da = a.visible.document;
    const Document& db = b.visible.document;
    if (sort) {
      const std::string ka = *sort == "title" ? da.title : *sort == "createdAt" ? da.created_at : da.updated_at;
      const std::string kb = *sort == "title" ? db.title : *sort == "createdAt" ? db.created_at : db.updated_at;
      if (ka != kb) return ascending ? ka < kb : kb < ka;
    } else if (a.ranking != b.ranking) {
      return a.ranking > b.ranking;
    }
    return da.updated_at > db.updated_at;
  });
  const Presenter present = call.presenter();
  Json data = Json::array();
  Json policies = Json::array();
  for (const Hit& hit : page.slice(hits)) {
    Json item = {{"ranking", hit.ranking}};
    // Reuses the plain text computed during ranking. The snippet length defaults to 30 words.
    if (!terms.empty()) item["context"] = search::snippet(hit.plain, terms, static_cast<int>(max_words));
    item["document"] = present.document(hit.visible.document);
    data.push_back(std::move(item));
    policies.push_back(document_policy(hit.visible.document, hit.visible.abilities));
  }
  return api_ok(std::move(data), std::move(policies), page.json(call.method, static_cast<std::int64_t>(hits.size())));
}

// ---- documents.create ---------------------------------------------------------------------

// Copies the memberships of `parent` to a new child, marked as inherited.
void inherit_memberships(Store& store, const std::string& parent_id, const std::string& child_id,
                         const std::string& now) {
  // Each copy gets a fresh id and the same user, permission and creator. source_id points at the
  // parent's own source when it has one, otherwise at the parent's membership. Copies down a chain
  // therefore all point at the first membership, so a grandchild's copy names the root membership,
  // not its parent's copy.
  for (const Membership& m : store.document_memberships(parent_id)) {
    store.upsert_membership(Membership{crypto::uuid_v4(), m.user_id, std::nullopt, child_id, m.permission,
                                       m.created_by, m.source_id.value_or(m.id), std::nullopt, now, now});
  }
}

// Places `d` at `index` among its published siblings (appended when absent).
void place_in_tree(Store& store, Document& d, std::optional<std::int64_t> index) {
  // By default d takes the next free position. With an index, d takes the position of the sibling
  // at that index in the order the store returns them, and that sibling and all after it move up
  // by one. Example: positions 0,1,2 and index 1 give d position 1, and the others become 2 and 3.
  // An index past the end keeps the appended position.
  d.position = store.next_position(d.collection_id, d.parent_document_id);
  if (!index) return;
  std::vector<Document> siblings = d.parent_document_id ? store.children(*d.parent_document_id)
                                                        : store.collection_documents(d.collection_id.value_or(""));
  std::erase_if(siblings, [&](const Document& s) {
    // Only published, undeleted siblings under the same parent, other than d, count toward the
    // index.
    return s.id == d.id || s.parent_document_id != d.parent_document_id || !s.published_at || s.deleted_at;
  });
  if (*index >= static_cast<std::int64_t>(siblings.size())) return;
  d.position = siblings[static_cast<std::size_t>(*index)].position;
  for (std::size_t i = static_cast<std::size_t>(*index); i < siblings.size(); ++i) {
    siblings[i].position += 1;
    store.update_document(siblings[i]);
  }
}

// Parameters are validated, then a reused client id is rejected, and only then is permission
// checked. The document is placed, stored, given inherited memberships and announced, in that
// order.
HttpResponse documents_create(ApiCall& call) {
  const Params& p = call.params;
  Store& store = call.app.store();
  const auto title = checked_title(p);
  const auto text = checked_text(p);
  auto collection_id = p.uuid("collectionId");
  const auto parent_id = p.uuid("parentDocumentId");
  const bool publish = p.boolean("publish").value_or(false);
  const auto client_id = p.uuid("id");
  const auto icon = p.string("icon");
  const auto color = p.string("color");
  // color is stored as the given string; hex_color only checks its format.
  p.hex_color("color");
  const auto index = p.integer("index", 0, 1000000);
  const bool full_width = p.boolean("fullWidth").value_or(false);
  if (publish && !collection_id && !parent_id) {
    throw validation_error("collectionId or parentDocumentId is required to publish");
  }
  // A client-chosen id that already exists is reported as a validation error.
  if (client_id && store.document(*client_id)) throw validation_error("id: Document already exists");

  Access& access = call.access();
  // With a parent, the parent's collection replaces any collectionId given, and create_child on
  // the parent is required. A missing parent is an authorization error. With neither a parent nor
  // a collection, the document is a draft with no collection and needs can_create_draft.
  if (parent_id) {
    const auto parent = store.document(*parent_id);
    if (!parent || !access.document(*parent).create_child) throw authorization_error();
    collection_id = parent->collection_id;
  } else if (collection_id) {
    collection_allowing(call, *collection_id, [](const CollectionAbilities& a) { return a.create_document; });
  } else if (!access.can_create_draft()) {
    throw authorization_error();
  }

  const User& me = call.user();
  const std::string now = call.now();
  Document d;
  d.id = client_id.value_or(crypto::uuid_v4());
  d.url_id = ids::new_url_id();
  d.team_id = me.team_id;
  d.collection_id = collection_id;
  d.parent_document_id = parent_id;
  d.title = title.value_or("");
  d.text = stored_text(call, text.value_or(""));
  d.icon = icon;
  d.color = color;
  d.full_width = full_width;
  d.revision = publish ? 2 : 1;  // publishing counts as a revision of its own
  d.created_by = me.id;
  d.updated_by = me.id;
  d.collaborator_ids = {me.id};
  d.created_at = now;
  d.updated_at = now;
  if (publish) d.published_at = now;
  // Placement runs before the insert, so the stored row already has its position and any shifted
  // siblings are saved first.
  place_in_tree(store, d, index);
  store.insert_document(d);
  // Memberships are copied only after the insert, so they name a document that exists.
  if (parent_id) inherit_memberships(store, *parent_id, d.id, now);
  emit_document_event(call, "documents.create", d);
  if (publish) emit_document_event(call, "documents.publish", d);
  return document_answer(call, d);
}

// ---- documents.update ---------------------------------------------------------------------

std::string edited_text(const ApiCall& call, const Document& d, const std::string& mode, const std::string& text) {
  // append and prepend join with a blank line, so "A" appended with "B" stores "A\n\nB". patch
  // replaces only the first occurrence of findText in the stored text, which may already be
  // rewritten. Every mode passes the whole result through stored_text again.
  if (mode == "append") return stored_text(call, d.text + "\n\n" + text);
  if (mode == "prepend") return stored_text(call, text + "\n\n" + d.text);
  if (mode == "patch") {
    const auto find = call.params.string("findText");
    if (!find || find->empty()) throw validation_error("findText: Required for patch");
    const std::size_t at = d.text.find(*find);
    if (at == std::string::npos) throw validation_error("findText: Text not found in document");
    return stored_text(call, d.text.substr(0, at) + text + d.text.substr(at + find->size()));
  }
  return stored_text(call, text);
}

HttpResponse documents_update(ApiCall& call) {
  const Params& p = call.params;
  Store& store = call.app.store();
  const std::string id = p.required_id("id");
  const auto title = checked_title(p);
  const auto text = checked_text(p);
  const auto icon = p.string("icon");
  const auto color = p.string("color");
  p.hex_color("color");
  const auto full_width = p.boolean("fullWidth");
  const bool publish = p.boolean("publish").value_or(false);
  const auto collection_id = p.uuid("collectionId");
  std::string mode = p.one_of("editMode", {"replace", "append", "prepend", "patch"}).value_or("replace");
  // The boolean append flag overrides any editMode.
  if (p.boolean("append").value_or(false)) mode = "append";
  if (mode != "replace" && !text) throw validation_error("text: Required when editMode is " + mode);
  const auto last_revision = p.integer("lastRevision", 0, std::numeric_limits<std::int64_t>::max());
  // An optional number to Outline: null is refused rather than read as "no check".
  if (p.has("lastRevision") && !last_revision) {
    throw validation_error("lastRevision: Expected number, received null");
  }
  p.boolean("done");

  // update access is checked only after all parameters have passed validation.
  Document d = document_allowing(call, id, [](const DocumentAbilities& a) { return a.update; });
  const std::string new_title = title.value_or(d.title);
  const std::string new_text = text ? edited_text(call, d, mode, *text) : d.text;
  // Outline checks the revision after reading the new text (a patch that finds nothing is 400)
  // and before changing anything; revisions are compared for equality only.
  if (last_revision && *last_revision != d.revision) {
    throw ApiError(409, "document_conflict", "Document has been modified since the provided revision");
  }
  const bool title_changed = new_title != d.title;
  const bool text_changed = new_text != d.text;
  // icon and color count as changed only when their keys are sent. fullWidth counts only when
  // given and different.
  const bool look_changed = (p.has("icon") && icon != d.icon) || (p.has("color") && color != d.color) ||
                            (full_width && *full_width != d.full_width);
  std::int64_t delta = 0;
  if (title_changed || text_changed || look_changed) {
    // Example: a fresh draft at revision 1 goes to 3 on its first title change, then to 4 on the
    // next.
    delta = d.edited ? 1 : 2;  // the first edit after creation counts twice
  } else if (text && count_tasks(new_text).total > 0) {
    delta = 1;  // re-saving a task list always makes a revision
  }
  bool published_now = false;
  // Publishing a draft uses its own collection, or else collectionId, and needs create_document
  // there. It appends the document at the end of the tree and adds one more revision. For example,
  // an unedited draft at revision 1 that is published with new text ends at 1 + 2 + 1 = 4.
  if (publish && !d.published_at) {
    const std::optional<std::string> target = d.collection_id ? d.collection_id : collection_id;
    if (!target) throw validation_error("collectionId is required to publish");
    collection_allowing(call, *target, [](const CollectionAbilities& a) { return a.create_document; });
    d.collection_id = target;
    d.published_at = call.now();
    place_in_tree(store, d, std::nullopt);
    published_now = true;
    delta += 1;
  }
  // When delta stays 0, nothing is saved and no event is sent, but the document is still returned.
  if (delta > 0) {
    d.title = new_title;
    d.text = new_text;
    if (p.has("icon")) d.icon = icon;
    if (p.has("color")) d.color = color;
    if (full_width) d.full_width = *full_width;
    d.revision += delta;
    d.edited = true;
    d.updated_at = call.now();
    d.updated_by = call.user().id;
    // The editor is added to the collaborators only once.
    if (std::find(d.collaborator_ids.begin(), d.collaborator_ids.end(), call.user().id) == d.collaborator_ids.end()) {
      d.collaborator_ids.push_back(call.user().id);
    }
    store.update_document(d);
    // Events go out in this order: publish, then update, then title change.
    if (published_now) emit_document_event(call, "documents.publish", d);
    emit_document_event(call, "documents.update", d);
    if (title_changed) emit_document_event(call, "documents.title_change", d);
  }
  return document_answer(call, d);
}

// ---- documents.delete ---------------------------------------------------------------------

HttpResponse documents_delete(ApiCall& call) {
  const Params& p = call.params;
  Store& store = call.app.store();
  const std::string id = p.required_id("id");
  const bool permanent = p.boolean("permanent").value_or(false);
  const auto found = find_document(store, id);
  // A missing document reports an authorization error, not not found.
  if (!found) throw authorization_error();
  const DocumentAbilities abilities = call.access().document(*found);
  if (permanent) {
    // Only what is already in the trash can be destroyed.
    if (!abilities.restore) throw authorization_error();
    // The document itself is appended last, so its descendants are destroyed before it.
    std::vector<Document> doomed = descendants(store, found->id);
    doomed.push_back(*found);
    for (const Document& d : doomed) {
      for (const Membership& m : store.document_memberships(d.id)) store.delete_membership(m.id);
      // coalesce keeps an earlier revocation time and stamps only shares that were still open.
      store.db().execute("UPDATE shares SET revoked_at = coalesce(revoked_at, ?) WHERE document_id = ?",
                         {call.now(), d.id});
      store.db().execute("DELETE FROM documents WHERE id = ?", {d.id});
      // The row is already gone, so the event carries the document as it was loaded.
      emit_document_event(call, "documents.permanent_delete", d);
    }
    return api_success();
  }
  if (!abilities.remove) throw authorization_error();
  const std::string now = call.now();
  // The document is always stamped again, even if it was already trashed. Descendants that were
  // already trashed keep their own time.
  std::vector<Document> trashed{*found};
  for (Document& child : descendants(store, found->id)) {
    if (!child.deleted_at) trashed.push_back(std::move(child));
  }
  for (Document& d : trashed) {
    d.deleted_at = now;
    store.update_document(d);
    emit_document_event(call, "documents.delete", d);
  }
  return api_success();
}

}  // namespace

void add_document_routes(RouteTable& routes) {
  // documents.info alone accepts POST with optional auth, so share readers can call it without
  // signing in. The other routes use the defaults.
  routes["documents.info"] = {documents_info, {"POST"}, RouteAuth::optional};
  routes["documents.list"] = {documents_list};
  routes["documents.search"] = {documents_search};
  routes["documents.create"] = {documents_create};
  routes["documents.update"] = {documents_update};
  routes["documents.delete"] = {documents_delete};
}

}  // namespace devserver
