/*
 * Checks that StripTags drops the exact forms <br> and </br> while keeping <br/> and other tags.
 */
#include "app/backend/StringHelper.h"

#include <gtest/gtest.h>

using Global::Tools::StringHelper;

TEST(StringHelper, StripTagsRemovesLineBreakTagsOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"a<br>b</br>c", "abc"},
        {"<br>The email is taken.</br>", "The email is taken."},
        {"<b>bold</b><br/>", "<b>bold</b><br/>"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(StringHelper::StripTags(in), out) << in;
    // Unlike its name suggests, this call leaves the body tags in place.
    EXPECT_EQ(StringHelper::StripHTML("<body>x</body>"), "<body>x</body>");
}
