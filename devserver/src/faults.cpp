/*
 * Keeps fault rules per key, plus a global latency and an offline switch, and decide turns them
 * into the action for one request. force, drop, cut and latency set the rules, reset clears them
 * all, and describe reports them as JSON. A counted rule counts down on each request it hits in
 * decide and switches itself off at zero; an uncounted one stays until reset.
 */
#include "faults.hpp"

namespace devserver {

FaultDecision Faults::decide(const std::string& key, bool offline_applies) {
  FaultDecision decision;
  // Latency adds up and applies whatever the action: e.g. global 100, the key's rule 50 and the
  // "*" rule 20 give 170.
  decision.latency_ms = global_latency_ms_;
  for (const std::string& k : {key, std::string("*")}) {
    if (auto it = rules_.find(k); it != rules_.end()) decision.latency_ms += it->second.latency_ms;
  }
  // Offline beats every rule, though not the latency, and uses no counters. When no canned answer
  // was given, the request is dropped.
  if (offline_ && offline_applies) {
    if (offline_answer_) {
      decision.action = FaultDecision::Action::answer;
      decision.answer = *offline_answer_;
    } else {
      decision.action = FaultDecision::Action::drop;
    }
    return decision;
  }
  // A rule for the method itself wins over one for "*".
  for (const std::string& k : {key, std::string("*")}) {
    const auto it = rules_.find(k);
    if (it == rules_.end()) continue;
    Rule& rule = it->second;
    // Within one rule drop beats cut and cut beats a forced answer. A key rule with only latency
    // falls through to the "*" rule.
    if (rule.drop) {
      decision.action = FaultDecision::Action::drop;
      // E.g. times 2: the first hit leaves 1, and the second reaches 0 and turns drop off, so
      // exactly two requests are dropped.
      if (rule.drop_remaining && --*rule.drop_remaining <= 0) {
        rule.drop = false;
        rule.drop_remaining.reset();
      }
      return decision;
    }
    if (rule.cut) {
      decision.action = FaultDecision::Action::cut;
      if (rule.cut_remaining && --*rule.cut_remaining <= 0) {
        rule.cut = false;
        rule.cut_remaining.reset();
      }
      return decision;
    }
    if (rule.forced) {
      decision.action = FaultDecision::Action::answer;
      decision.answer = *rule.forced;
      if (rule.forced_remaining && --*rule.forced_remaining <= 0) {
        rule.forced.reset();
        rule.forced_remaining.reset();
      }
      return decision;
    }
  }
  return decision;
}

// Replaces only this action's settings on the key and keeps its other actions; times of nullopt
// lasts until reset.
void Faults::force(const std::string& key, CannedAnswer answer, std::optional<int> times) {
  Rule& rule = rules_[key];
  rule.forced = std::move(answer);
  rule.forced_remaining = times;
}

void Faults::drop(const std::string& key, std::optional<int> times) {
  Rule& rule = rules_[key];
  rule.drop = true;
  rule.drop_remaining = times;
}

void Faults::cut(const std::string& key, std::optional<int> times) {
  Rule& rule = rules_[key];
  rule.cut = true;
  rule.cut_remaining = times;
}

// No key sets the global latency. A key's latency replaces its earlier value rather than adding to
// it.
void Faults::latency(const std::optional<std::string>& key, int ms) {
  if (key) {
    rules_[*key].latency_ms = ms;
  } else {
    global_latency_ms_ = ms;
  }
}

void Faults::go_offline(std::optional<CannedAnswer> answer) {
  offline_ = true;
  offline_answer_ = std::move(answer);
}

void Faults::reset() {
  rules_.clear();
  global_latency_ms_ = 0;
  offline_ = false;
  offline_answer_.reset();
}

Json Faults::describe() const {
  Json methods = Json::object();
  for (const auto& [key, rule] : rules_) {
    Json entry = Json::object();
    if (rule.forced) {
      entry["force"] = {{"status", rule.forced->status},
                        {"times", rule.forced_remaining ? Json(*rule.forced_remaining) : Json(nullptr)}};
    }
    if (rule.drop) entry["drop"] = {{"times", rule.drop_remaining ? Json(*rule.drop_remaining) : Json(nullptr)}};
    if (rule.cut) entry["cut"] = {{"times", rule.cut_remaining ? Json(*rule.cut_remaining) : Json(nullptr)}};
    if (rule.latency_ms) entry["latencyMs"] = rule.latency_ms;
    // Keys with nothing active are left out, e.g. a key whose counted drop has run out.
    if (!entry.empty()) methods[key] = entry;
  }
  Json offline = false;
  // offline reads false, {status} when a canned answer is set, or {drop: true}.
  if (offline_) offline = offline_answer_ ? Json{{"status", offline_answer_->status}} : Json{{"drop", true}};
  return {{"latencyMs", global_latency_ms_}, {"offline", offline}, {"methods", methods}};
}

}  // namespace devserver
