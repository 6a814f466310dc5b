// The shadow stack, the calling-context tree and the profile's two reports.
#include "sim/profile.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "debug/debug_index.h"
#include "sim/sim_text.h"

namespace tms7::sim {

namespace {

// Attributes the cycles and calls of a run to its paths of calls, then renders them as text.
// start() has to come first, since it makes the root context and the bottom frame; until then the
// other events do nothing. call() and returned() first charge the cycles since the last event to
// the context on top, then adjust the shadow stack by comparing stack pointers; finish() charges
// the rest. The tree is stored flat, a parent at a lower index than its callees, which lets
// subtree sums be made in one backward pass. profile_table() prints figures per routine,
// profile_folded() one line per path.
constexpr std::array<StackEffect, 256> stack_effects() {
    std::array<StackEffect, 256> effects{};
    effects[0x8E] = effects[0x9E] = effects[0xAE] = StackEffect::call;
    for (unsigned op = 0xE8; op <= 0xFF; ++op) effects[op] = StackEffect::call;
    effects[0x0A] = effects[0x0B] = StackEffect::ret;
    return effects;
}

}  // namespace

const std::array<StackEffect, 256> STACK_EFFECT = stack_effects();

void Profiler::start(std::uint16_t entry, std::uint8_t sp, std::uint64_t cycle) {
    // The start is its own parent and counts as called once, so code that follows parent links has
    // to treat index 0 apart.
    contexts_.assign(1, Context{0, entry, 1, 0});
    children_.clear();
    other_ = 0;
    frames_[0] = {0, sp};
    depth_ = 1;
    mark_ = cycle;
}

// Gives the cycles since the mark to the top frame's context. A cycle at or before the mark adds
// nothing, so the unsigned difference cannot wrap. With the mark at 100, a charge at 130 adds 30.
void Profiler::charge(std::uint64_t cycle) {
    if (depth_ == 0) return;
    if (cycle > mark_) contexts_[frames_[depth_ - 1].context].exclusive += cycle - mark_;
    mark_ = cycle;
}

// Finds or makes the context for `routine` called from `parent`. The shift is 17 because OTHER
// (10000H) needs 17 bits: parent 3 and routine F020H give key 6F020H, which no other pair shares.
std::uint32_t Profiler::context_of(std::uint32_t parent, std::uint32_t routine) {
    std::uint64_t key = (std::uint64_t{parent} << 17) | routine;
    if (auto it = children_.find(key); it != children_.end()) return it->second;
    if (contexts_.size() >= MAX_CONTEXTS) {
        // Index 0 is the start's, so 0 can stand for "not made yet". The shared context goes one
        // past the limit and gets no entry in children_; calls made from inside it come back to it
        // as well.
        if (other_ == 0) {
            other_ = static_cast<std::uint32_t>(contexts_.size());
            contexts_.push_back(Context{0, OTHER, 0, 0});
        }
        return other_;
    }
    auto index = static_cast<std::uint32_t>(contexts_.size());
    contexts_.push_back(Context{parent, routine, 0, 0});
    children_.emplace(key, index);
    return index;
}

void Profiler::call(std::uint16_t target, std::uint8_t sp, std::uint64_t cycle) {
    if (depth_ == 0) return;
    // Has to come before frames are popped: the cycles up to here belong to the routine still on
    // top.
    charge(cycle);
    // Frames at or above the new return address are gone: the program left
    // them without a return (it moved SP, or dropped its return address).
    while (depth_ > 1 && frames_[depth_ - 1].sp >= sp) --depth_;
    if (depth_ == MAX_FRAMES) return;  // cannot happen while frames climb; kept as a bound
    // The caller is whatever frame survived the popping. With frames at 10H (start) and 12H, a
    // call that leaves SP at 12H drops the second, and the new routine becomes a callee of the
    // start.
    std::uint32_t context = context_of(frames_[depth_ - 1].context, target);
    ++contexts_[context].calls;
    frames_[depth_++] = {context, sp};
}

// A routine entered with SP at 12H returns to 10H, and 12H > 10H pops its frame. If it pushes two
// bytes and returns through them, SP is back at 12H and the frame stays. The start's frame is kept
// whatever SP is.
void Profiler::returned(std::uint8_t sp, std::uint64_t cycle) {
    if (depth_ == 0) return;
    charge(cycle);
    // A return leaves every frame whose return address lay above the new
    // SP; one that pops nothing (a computed jump through pushed bytes)
    // stays in the routine.
    while (depth_ > 1 && frames_[depth_ - 1].sp > sp) --depth_;
}

void Profiler::finish(std::uint64_t cycle) { charge(cycle); }

std::string routine_name(std::uint32_t routine, const DebugIndex* debug) {
    if (routine == Profiler::OTHER) return "(other)";
    if (debug != nullptr) {
        // Only a label exactly at the address names the routine; an entry point past a label is
        // shown as its address.
        SymbolOffset at = debug->symbol_at(routine);
        if (at.symbol != nullptr && at.offset == 0) return at.symbol->name;
    }
    return hex4(routine) + "H";
}

namespace {

// Names per routine met, made unique: a label two routines share is
// qualified with its module.
std::map<std::uint32_t, std::string> routine_names(const Profiler& profiler, const DebugIndex* debug) {
    std::map<std::uint32_t, std::string> names;
    for (const Profiler::Context& c : profiler.contexts()) names.try_emplace(c.routine, routine_name(c.routine, debug));
    // Uses are counted before any name is changed, so that both holders of a shared label get
    // qualified, not just the first.
    std::map<std::string, int> uses;
    for (const auto& [routine, name] : names) ++uses[name];
    if (debug == nullptr) return names;
    for (auto& [routine, name] : names) {
        if (uses[name] < 2 || routine == Profiler::OTHER) continue;
        SymbolOffset at = debug->symbol_at(routine);
        if (at.symbol != nullptr) name = debug->qualified_name(*at.symbol);
    }
    return names;
}

std::vector<std::vector<std::uint32_t>> children_of(const std::vector<Profiler::Context>& contexts) {
    std::vector<std::vector<std::uint32_t>> children(contexts.size());
    // Starts at 1 because the start is its own parent: listed as its own child, it would keep the
    // walks from ending.
    for (std::uint32_t i = 1; i < contexts.size(); ++i) children[contexts[i].parent].push_back(i);
    return children;
}

}  // namespace

std::vector<RoutineProfile> routine_profiles(const Profiler& profiler, const DebugIndex* debug) {
    const std::vector<Profiler::Context>& contexts = profiler.contexts();
    std::vector<RoutineProfile> result;
    if (contexts.empty()) return result;
    std::map<std::uint32_t, std::string> names = routine_names(profiler, debug);
    std::map<std::uint32_t, RoutineProfile> by_routine;
    std::map<std::uint32_t, std::map<std::uint32_t, std::uint64_t>> callers;
    // A context's cycles with all below it: its callees come after it.
    std::vector<std::uint64_t> subtree(contexts.size());
    // Backwards, so each subtree is complete before it is added to its parent. With 10 cycles in
    // the start, 5 in A and 3 in B below A, B gets 3, A 8 and the start 18.
    for (std::size_t i = contexts.size(); i-- > 0;) {
        subtree[i] += contexts[i].exclusive;
        if (i != 0) subtree[contexts[i].parent] += subtree[i];
    }
    for (std::uint32_t i = 0; i < contexts.size(); ++i) {
        const Profiler::Context& c = contexts[i];
        RoutineProfile& r = by_routine[c.routine];
        r.routine = c.routine;
        r.calls += c.calls;
        r.exclusive += c.exclusive;
        if (i != 0 && c.calls != 0) callers[c.routine][contexts[c.parent].routine] += c.calls;
    }
    // Inclusive cycles: the subtrees of a routine's outermost contexts only,
    // so that recursion counts its cycles once.
    std::vector<std::vector<std::uint32_t>> children = children_of(contexts);
    // How many contexts of each routine lie on the path from the start to the one being visited.
    std::map<std::uint32_t, std::uint32_t> active;
    std::vector<std::pair<std::uint32_t, bool>> walk{{0, false}};
    while (!walk.empty()) {
        auto [i, leaving] = walk.back();
        walk.pop_back();
        std::uint32_t routine = contexts[i].routine;
        if (leaving) {
            --active[routine];
            continue;
        }
        // Only the outermost context adds its subtree. If A with 5 cycles calls itself for 3 more,
        // A's inclusive figure is 8; adding the inner context too would make it 11.
        if (active[routine]++ == 0) by_routine[routine].inclusive += subtree[i];
        // Pushed before the callees, so it is popped after all of them and the routine stays
        // active throughout its subtree.
        walk.push_back({i, true});
        for (std::uint32_t child : children[i]) walk.push_back({child, false});
    }
    for (auto& [routine, r] : by_routine) {
        r.name = names[routine];
        for (const auto& [caller, calls] : callers[routine]) r.callers.push_back({names[caller], calls});
        std::sort(r.callers.begin(), r.callers.end(),
                  [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
        result.push_back(std::move(r));
    }
    std::sort(result.begin(), result.end(), [](const RoutineProfile& a, const RoutineProfile& b) {
        if (a.inclusive != b.inclusive) return a.inclusive > b.inclusive;
        if (a.exclusive != b.exclusive) return a.exclusive > b.exclusive;
        return a.name < b.name;
    });
    return result;
}

namespace {

std::string percent(std::uint64_t part, std::uint64_t whole) {
    char text[16];
    // A run without charged cycles shows 0.0 instead of dividing by zero.
    std::snprintf(text, sizeof text, "%.1f", whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

void pad_left(std::string& out, const std::string& text, std::size_t width) {
    if (text.size() < width) out.append(width - text.size(), ' ');
    out += text;
}

void pad_right(std::string& out, const std::string& text, std::size_t width) {
    out += text;
    if (text.size() < width) out.append(width - text.size(), ' ');
}

}  // namespace

std::string profile_table(const Profiler& profiler, const DebugIndex* debug) {
    std::vector<RoutineProfile> routines = routine_profiles(profiler, debug);
    std::uint64_t total = 0;
    // Each charged cycle sits in exactly one context, so the exclusive figures add up to the whole
    // run.
    for (const Profiler::Context& c : profiler.contexts()) total += c.exclusive;
    std::string out = "tms7sim profile: " + count_of(total, "cycle") + " in " + count_of(routines.size(), "routine") +
                      "\n"
                      "inclusive: cycles in the routine and in all it called; exclusive: in the routine alone;\n"
                      "%: of all cycles; calls: times entered; callers: the routines that entered it, with counts\n\n";
    std::vector<std::array<std::string, 7>> rows;
    rows.push_back({"inclusive", "%", "exclusive", "%", "calls", "routine", "callers"});
    for (const RoutineProfile& r : routines) {
        std::string callers;
        for (const auto& [name, calls] : r.callers) {
            if (!callers.empty()) callers += ", ";
            callers += name + " (" + std::to_string(calls) + ")";
        }
        rows.push_back({std::to_string(r.inclusive), percent(r.inclusive, total), std::to_string(r.exclusive),
                        percent(r.exclusive, total), std::to_string(r.calls), r.name, callers});
    }
    std::array<std::size_t, 7> width{};
    for (const auto& row : rows) {
        // The heading row is measured too, so a column is never narrower than its title.
        for (std::size_t k = 0; k < row.size(); ++k) width[k] = std::max(width[k], row[k].size());
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t k = 0; k < 5; ++k) {
            pad_left(line, row[k], width[k]);
            line += "  ";
        }
        // The routine column is padded only when callers follow, which keeps trailing spaces off
        // the line.
        if (row[6].empty()) {
            line += row[5];
        } else {
            pad_right(line, row[5], width[5]);
            line += "  " + row[6];
        }
        out += line + "\n";
    }
    return out;
}

std::string profile_folded(const Profiler& profiler, const DebugIndex* debug) {
    const std::vector<Profiler::Context>& contexts = profiler.contexts();
    std::map<std::uint32_t, std::string> names = routine_names(profiler, debug);
    // Flame-graph readers split a line at its last space and the path at
    // semicolons: neither may stand in a name.
    for (auto& [routine, name] : names) {
        for (char& ch : name) {
            if (ch == ';' || ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') ch = '_';
        }
    }
    // Depth first, callees in the order of their names: each line is built
    // on its caller's path, and only the current path is held.
    std::vector<std::vector<std::uint32_t>> children = children_of(contexts);
    for (auto& list : children) {
        std::sort(list.begin(), list.end(), [&](std::uint32_t a, std::uint32_t b) {
            return names[contexts[a].routine] > names[contexts[b].routine];  // popped from the back
        });
    }
    std::string out;
    if (contexts.empty()) return out;
    std::string path;
    std::vector<std::pair<std::uint32_t, std::size_t>> walk{{0, 0}};  // context, length of its caller's path
    while (!walk.empty()) {
        auto [i, caller_length] = walk.back();
        walk.pop_back();
        // Cuts the path back to the caller's before adding this name. After "START;A", a sibling B
        // carries length 5: the path shrinks to "START" and grows to "START;B".
        path.resize(caller_length);
        if (i != 0) path += ';';
        path += names[contexts[i].routine];
        // A context without cycles of its own gets no line, but its name still appears in the
        // paths of its callees.
        if (contexts[i].exclusive != 0) out += path + " " + std::to_string(contexts[i].exclusive) + "\n";
        for (std::uint32_t child : children[i]) walk.push_back({child, path.size()});
    }
    return out;
}

}  // namespace tms7::sim
