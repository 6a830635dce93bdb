/*
 * Checks how a Machine is built from one text with "~" between its fields, which texts it refuses,
 * how it prints, and that a path never downloaded is not available offline.
 */
#include <gtest/gtest.h>

#include "app/machines/Machine.h"

using MachineList::Machine;

TEST(Machine, CollapsedStringsBuildRecords) {
    struct Case { const char* text; int id; const char* name; const char* path; int parentCount; };
    // Three fields give a parent count of 2; a fourth field replaces it, so "12~Line
    // A~bundles/12~3" gives 3.
    const Case cases[] = {
        {"12~Line A~bundles/12", 12, "Line A", "bundles/12", 2},
        {"12~Line A~bundles/12~3", 12, "Line A", "bundles/12", 3},
        {"12~Line A~bundles/12~3~x", 12, "Line A", "bundles/12", 2},  // five fields: the count is not read
        {"12~~", 12, "", "", 2},
        {" -7 ~B~p", -7, "B", "p", 2},
        // The list's stand-ins for its own separators read back as "%" and "~".
        {"3~Pump 100\xEF\x80\xA5~https://h/\xEF\x81\xBE" "b/x.glb", 3, "Pump 100%", "https://h/~b/x.glb", 2},
    };
    for (const auto& c : cases) {
        Machine m(c.text);
        EXPECT_EQ(m.ID(), c.id) << c.text;
        EXPECT_EQ(m.Name(), c.name) << c.text;
        EXPECT_EQ(m.Path(), c.path) << c.text;
        EXPECT_EQ(m.ParentCount(), c.parentCount) << c.text;
    }
    // The kind of exception tells the causes apart: an ID or count that is no number, against too
    // few fields.
    EXPECT_THROW(Machine("x~Line A~p"), std::invalid_argument);
    EXPECT_THROW(Machine("12~Line A~p~y"), std::invalid_argument);
    EXPECT_THROW(Machine("12~Line A"), std::out_of_range);
}

TEST(Machine, TextFormAndOfflineAvailability) {
    Machine demo(0, "LOCAL", "Demo Cratewise", 2);
    EXPECT_EQ(demo.ToString(), "ID: 0 \n Name: Demo Cratewise \n Path: LOCAL \n ParentCount: 2 \n");
    EXPECT_FALSE(Machine("12~Line A~bundles/never-downloaded").AvailableOffline());
}
