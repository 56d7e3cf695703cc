// Menu commands of the Edit menu: Split, Join, Remove, Extend, Merge, Undo and Redo.
#include "core/console.h"
#include "core/selection_state.h"
#include "core/table.h"
#include "edit/merge.h"
#include "edit/structural.h"
#include "input/dialogue.h"
#include "input/menu.h"
#include "input/menu_commands.h"
#include "input/menu_state.h"

namespace {

// The pick registers: register 1 (partial, breakpoint), register 2 (partial, breakpoint), pick count.
int& reg1_partial() { return foundSubscriptions[0]; }
int& reg1_point() { return foundSubscriptions[1]; }
int& reg2_partial() { return foundSubscriptions[2]; }
int& reg2_point() { return foundSubscriptions[3]; }
// Returned by value, unlike the four registers, so code here can read the count but not change it.
int pick_count() { return foundSubscriptions[4]; }

bool menu_split(const MenuContext&) {
    con.print("Edit:  Split\t ");
    if (!selection_mode_or_report("Split")) return false;
    // The tests run left to right: split_pair_ok sees the registers only when something is found
    // and exactly two breakpoints are picked.
    if (!found || numfound != 2 ||
        !split_pair_ok(reg1_partial(), reg1_point(), reg2_partial(), reg2_point(), pick_count())) {
        con.refuse(kSplitRefusal);
        return false;
    }
    con.line("Split");
    split3d(reg1_partial(), reg1_point(), reg2_partial(), reg2_point(), pick_count());
    return true;
}

bool menu_join(const MenuContext&) {
    con.print("Edit:  Join\t \t ");
    if (!selection_mode_or_report("Join")) return false;
    // Join relies on the count in the fifth slot instead of numfound, and accepts two or more
    // before the pair itself is examined.
    if (!found || pick_count() < 2 ||
        !join_pair_ok(reg1_partial(), reg1_point(), reg2_partial(), reg2_point(), pick_count())) {
        con.refuse(kJoinRefusal);
        return false;
    }
    join3d(reg1_partial(), reg1_point(), reg2_partial(), reg2_point(), pick_count());
    return true;
}

// With a selection every partial holding a selected breakpoint goes; otherwise the one picked breakpoint
// (register 1, or register 2 when register 1 is empty).
bool menu_remove(const MenuContext&) {
    con.print("Edit:  Remove\t ");
    if (!selection_mode_or_report("Remove")) return false;
    bool acceptable = found || selected;
    // Without a selection there must be exactly one pick. Its position is parked in menu_state,
    // where remove3d's arguments are read below.
    if (acceptable && !selected) {
        acceptable = numfound == 1;
        menu_state.iarg0 = reg1_partial();
        menu_state.iarg1 = reg1_point();
        // A negative value in either slot of register 1 moves both arguments to register 2: slots
        // -1, -1, 4, 7 give partial 4, breakpoint 7.
        if (menu_state.iarg0 < 0 || menu_state.iarg1 < 0) {
            menu_state.iarg0 = reg2_partial();
            menu_state.iarg1 = reg2_point();
        }
        if (menu_state.iarg0 < 0) acceptable = false;
    }
    if (!acceptable) {
        con.refuse(kRemoveRefusal);
        return false;
    }
    // The block above was skipped for a selection, so the arguments are still to be set. Register
    // 1 is copied as it stands, negative values included.
    if (selected) {
        menu_state.iarg0 = reg1_partial();
        menu_state.iarg1 = reg1_point();
    }
    remove3d(menu_state.iarg0, menu_state.iarg1, selected);
    return true;
}

bool menu_extend(const MenuContext&) {
    preamble();
    con.print("Edit:  Extend...\t ");
    if (!selection_mode_or_report("Extend")) return false;
    if (!found) {
        con.refuse(kExtendRefusal);
        return false;
    }
    con.printf("numfound = %d\n", numfound);
    // Two or more picks are refused and then dropped, so the next attempt starts from a fresh
    // pick. Three picks end the message with "not 3".
    if (numfound >= 2) {
        con.refuse(format("%s, not %d", kExtendRefusal, numfound));
        deselect_all();
        return false;
    }
    const std::string question = "Lumentrove > Enter additionl points:\n             ";
    con.print(question);
    // An empty string means the word is accepted. Each later test runs only while no fault is
    // known, so word_int is applied only after whole_number_fault has passed the word; "0" then
    // fails the minimum.
    auto word = read_checked_word(question, [](const std::string& w) {
        std::string why = whole_number_fault(w);
        if (why.empty() && word_int(w) < 1) why = "The number of new points must be at least 1";
        if (why.empty() && word_int(w) > kMaxExtendPoints)
            why = format("At most %d new points can be added at once", kMaxExtendPoints);
        return why;
    });
    // Without an answer the command ends before extend3d is called.
    if (!word) return false;
    extend3d(reg1_partial(), word_int(*word));
    return true;
}

bool menu_merge(const MenuContext&) {
    con.print("Edit:  Merge\t ");
    if (!selection_mode_or_report("Merge")) return false;
    // Picks are no selection: Merge takes the partials that hold selected breakpoints.
    const std::string refusal = format("Lumentrove> nothing selected: %s", kMergeNeeds) +
                                (found ? "; picked breakpoints are not selected (drag over the two partials)" : "");
    // A picked breakpoint alone does not pass here; the text built above then adds a hint to drag
    // over the partials.
    if (!selected_or_report(refusal.c_str())) return false;
    merge3d();
    return true;
}

bool menu_undo(const MenuContext&) { return undo_command(); }
bool menu_redo(const MenuContext&) { return redo_command(); }

// Undo and Redo carry kNoStep, so run_menu_binding calls them directly instead of recording them
// as steps of their own.
constexpr MenuBinding kEditCommands[] = {
    {kMenuSplit, menu_split, "Split"},    {kMenuJoin, menu_join, "Join"},   {kMenuRemove, menu_remove, "Remove"},
    {kMenuExtend, menu_extend, "Extend"}, {kMenuMerge, menu_merge, "Merge"},
    {kMenuUndo, menu_undo, kNoStep},      {kMenuRedo, menu_redo, kNoStep},
};

}  // namespace

std::span<const MenuBinding> edit_menu_commands() { return kEditCommands; }
