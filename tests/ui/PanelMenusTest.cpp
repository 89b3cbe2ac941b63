// The location and pause menus: their items as the engine stands, and the one command each item runs.
#include <gtest/gtest.h>

#include "PanelRig.h"

namespace varnel::ui {
namespace {

using namespace paneltest;
using Lines = std::vector<std::string>;

// One line per row: its label, its symbol in brackets, and what sets it apart.
Lines describe(const std::vector<MenuEntry>& entries) {
    // The marks come in a fixed order: symbol, disabled, destructive. An ordinary row is its bare
    // label, so an unexpected mark makes the comparison fail.
    Lines lines;
    for (const MenuEntry& e : entries) {
        if (e.separator) {
            lines.push_back("---");
            continue;
        }
        std::string line = e.label.toStdString();
        if (!e.symbol.isEmpty()) line += " [" + e.symbol.toStdString() + "]";
        if (!e.enabled) line += " (disabled)";
        if (e.destructive) line += " (destructive)";
        lines.push_back(line);
    }
    return lines;
}

int row(const std::vector<MenuEntry>& entries, const QString& key) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].key == key) return int(i);
    // ADD_FAILURE is used because gtest's ASSERT macros need a function that returns void. The
    // test is marked as failed and -1 goes back to the caller.
    ADD_FAILURE() << "no row " << key.toStdString();
    return -1;
}

// Chooses the row as a click on it does, and lets the command run.
void choose(MenuItemsModel& menu, const QString& key) {
    // The row is looked up by key at the moment of choosing, because indexes shift as locations
    // come and go or the network row appears.
    menu.trigger(row(menu.entries(), key));
    runQueued();
}

void addLocations(PanelRig& p, int count) {
    // Each name is queued just before the command that asks for it. Counting starts at 2 because
    // "Office" is the first location, so nine additions end with "Place 10".
    for (int i = 0; i < count; ++i) {
        p.rig.sim.prompt.queue("Place " + std::to_string(i + 2));
        p.core().addLocation();
    }
}

TEST(PanelMenusTest, LocationItemsFollowTheLocations) {
    struct Case {
        const char* what;
        int added; // own locations added after the built-in "Office"; the last added is current
        Lines items;
    };
    // The current location carries a checkmark in place of its pin. Rename and Delete name the
    // current location and are left out while the built-in one is current. At ten locations the
    // row for a new one stays visible but is disabled, with the limit in its label.
    const Case cases[] = {
        {"built-in current", 0, {"Office [checkmark]", "---", "New Location\u2026"}},
        {"own current",
         1,
         {"Office [mappin.and.ellipse]", "Place 2 [checkmark]", "---", "New Location\u2026",
          "Rename \u201CPlace 2\u201D\u2026", "Delete \u201CPlace 2\u201D (destructive)"}},
        {"ten locations",
         9,
         {"Office [mappin.and.ellipse]", "Place 2 [mappin.and.ellipse]", "Place 3 [mappin.and.ellipse]",
          "Place 4 [mappin.and.ellipse]", "Place 5 [mappin.and.ellipse]", "Place 6 [mappin.and.ellipse]",
          "Place 7 [mappin.and.ellipse]", "Place 8 [mappin.and.ellipse]", "Place 9 [mappin.and.ellipse]",
          "Place 10 [checkmark]", "---", "New Location\u2026 (10 max) (disabled)",
          "Rename \u201CPlace 10\u201D\u2026", "Delete \u201CPlace 10\u201D (destructive)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelRig p;
        addLocations(p, c.added);
        runQueued();
        LocationMenuModel& menu = *p.panel->locationMenu();
        EXPECT_EQ(describe(menu.entries()), c.items);
        // The list model the view reads must have as many rows as the entries, separators
        // included.
        EXPECT_EQ(menu.items()->rowCount(), int(c.items.size()));
        // The title names the current location, which is the last one added: 9 added gives "Place
        // 10".
        EXPECT_EQ(menu.title().toStdString(), c.added ? "Place " + std::to_string(c.added + 1) : "Office");
    }
}

TEST(PanelMenusTest, LocationItemsRunTheirCommands) {
    PanelRig p;
    addLocations(p, 2); // Office, Place 2, Place 3 (current)
    MenuItemsModel& menu = *p.panel->locationMenu()->items();

    // Location keys count from 0 with "Office" first, so locationItem_1 is "Place 2". Rename and
    // Delete below then act on it because it has become current.
    choose(menu, "locationItem_1");
    EXPECT_EQ(p.core().mode().name, "Place 2");

    p.rig.sim.prompt.queue("Garden");
    choose(menu, "renameLocationItem");
    EXPECT_EQ(p.core().mode().name, "Garden");

    // Deleting the current location falls back to "Office", not to the neighbouring "Place 3", and
    // leaves two of the three locations.
    choose(menu, "deleteLocationItem");
    EXPECT_EQ(p.core().settings().modes.size(), 2u);
    EXPECT_EQ(p.core().mode().name, "Office");
    EXPECT_EQ(describe(menu.entries()),
              (Lines{"Office [checkmark]", "Place 3 [mappin.and.ellipse]", "---", "New Location\u2026"}));
    EXPECT_EQ(menu.rowCount(), 4); // the rename and delete rows are gone from the list the view shows

    p.rig.sim.prompt.queue("Attic");
    choose(menu, "newLocationItem");
    EXPECT_EQ(p.core().mode().name, "Attic");
}

// "Use Here Automatically" shows only while the computer is on a network, which it names, checked while
// the current location follows it; choosing it ties or unties them.
TEST(PanelMenusTest, UseHereAutomaticallyTiesTheLocationToTheNetwork) {
    PanelRig p;
    MenuItemsModel& menu = *p.panel->locationMenu()->items();
    const Lines noNetwork{"Office [checkmark]", "---", "New Location\u2026"};
    EXPECT_EQ(describe(menu.entries()), noNetwork) << "no network manager";
    // This differs from the state before it: the network manager is now there but reports no
    // network. Both must leave the row out.
    p.rig.sim.network.set(std::nullopt);
    runQueued();
    EXPECT_EQ(describe(menu.entries()), noNetwork) << "on no network";

    p.rig.sim.network.set("Office Wi-Fi");
    runQueued();
    EXPECT_EQ(
        describe(menu.entries()),
        (Lines{"Office [checkmark]", "---", "Use Here Automatically (Office Wi-Fi)", "New Location\u2026"}));
    choose(menu, "useHereItem");
    // Choosing the row stores the network's name in the current location, and that stored name is
    // what the checkmark reflects. Choosing it again takes the name out.
    EXPECT_EQ(p.core().mode().networks, std::vector<std::string>{"Office Wi-Fi"});
    // Index 2 is the row right after "Office" and the separator.
    EXPECT_EQ(describe(menu.entries())[2], "Use Here Automatically (Office Wi-Fi) [checkmark]");
    choose(menu, "useHereItem");
    EXPECT_TRUE(p.core().mode().networks.empty());
    EXPECT_EQ(describe(menu.entries())[2], "Use Here Automatically (Office Wi-Fi)");
}

TEST(PanelMenusTest, NewLocationCannotBeChosenAtTen) {
    PanelRig p;
    addLocations(p, 9);
    // A name is waiting in the prompt, so if the disabled row did run its command, an eleventh
    // location could be created and the count below would show it.
    p.rig.sim.prompt.queue("Eleventh");
    choose(*p.panel->locationMenu()->items(), "newLocationItem");
    EXPECT_EQ(p.core().settings().modes.size(), 10u);
}

TEST(PanelMenusTest, PauseMenuWhileOnAndWhilePausedOrOff) {
    struct Case {
        const char* what;
        std::function<void(Core&)> before;
        std::string title, symbol;
        bool indicator;
        Lines items;
        std::string power;
    };
    // These are five rows with the separator. While paused or off they all give way to the single
    // "Resume Now".
    const Lines onItems = {"15 Minutes", "1 Hour", "3 Hours", "---", "Until I Turn It Back On"};
    const Case cases[] = {
        {"on", [](Core&) {}, "Pause", "pause.circle", true, onItems, "Turn off"},
        {"paused",
         [](Core& core) { core.pause(900); },
         "Resume",
         "play.circle",
         false,
         {"Resume Now"},
         "Turn on"},
        {"off",
         [](Core& core) { core.setEnabled(false); },
         "Resume",
         "play.circle",
         false,
         {"Resume Now"},
         "Turn on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelRig p;
        // Pausing for 900 seconds and switching off must look the same in this menu, and the power
        // button offers "Turn on" in both.
        c.before(p.core());
        runQueued();
        const PauseMenuModel& menu = *p.panel->pauseMenu();
        EXPECT_EQ(menu.title().toStdString(), c.title);
        EXPECT_EQ(menu.symbol().toStdString(), c.symbol);
        EXPECT_EQ(menu.showIndicator(), c.indicator);
        EXPECT_EQ(describe(menu.entries()), c.items);
        EXPECT_EQ(menu.items()->rowCount(), int(c.items.size()));
        EXPECT_EQ(p.panel->powerButton()->help().toStdString(), c.power);
    }
}

TEST(PanelMenusTest, PauseItemsPauseForTheirTimeOrSwitchProtection) {
    struct Case {
        const char* key;
        bool startOn;
        bool on;
        std::optional<double> pausedFor;
    };
    // No pause time covers two outcomes: switched off with no end, and switched on again. The
    // expected on flag tells them apart.
    const Case cases[] = {
        {"pauseItem900", true, false, 900},
        {"pauseItem3600", true, false, 3600},
        {"pauseItem10800", true, false, 10800},
        {"pauseItemOff", true, false, std::nullopt},
        {"pauseItemResume", false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Resume exists only while protection is off, so its case has to start that way for the
        // row to be found.
        PanelRig p(test::Config{.enabled = c.startOn});
        choose(*p.panel->pauseMenu()->items(), QString::fromLatin1(c.key));
        EXPECT_EQ(p.core().settings().enabled, c.on);
        const auto& until = p.core().settings().pausedUntil;
        // Asserting that both have a value or neither has protects the dereference of pausedFor
        // below.
        ASSERT_EQ(until.has_value(), c.pausedFor.has_value());
        if (until) {
            // The setting holds the moment the pause ends, so the wall clock is subtracted to get
            // its length. The rig's clock is not run after the choice, which lets the difference
            // come out as the full 900, 3600 or 10800 seconds.
            EXPECT_DOUBLE_EQ(until->unix - p.rig.sim.world.wall().unix, *c.pausedFor);
        }
    }
}

} // namespace
} // namespace varnel::ui
