/*
 * Feeds item rows to the mail layout's row filter and compares the resulting HTML exactly. Input
 * made up wholly of rows in the expected form keeps its tags and has only its cell text escaped;
 * other input is escaped from end to end.
 */
#include "server/src/MailLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(MailLayoutTest, ItemRowsOfTheAppsFormKeepTheirMarkupWithEscapedCells) {
    struct Case {
        const char* items;
        const char* expected;
    };
    // The decision covers the whole input, not each row: in the last case a valid row is followed
    // by "<script>", and the tags of that row are escaped too. An amount of " x" instead of digits
    // has the same effect.
    const Case cases[] = {
        {"", ""},
        {"<tr><td>M</td><td>Bolt</td><td align='right'> 3</td></tr>",
         "<tr><td>M</td><td>Bolt</td><td align='right'> 3</td></tr>"},
        {"<tr><td>A&B</td><td>\"x\"</td><td align='right'> 10</td></tr>",
         "<tr><td>A&amp;B</td><td>&quot;x&quot;</td><td align='right'> 10</td></tr>"},
        // Cells the app escaped come out the same as raw ones: escaped once.
        {"<tr><td>A&amp;B</td><td>&quot;x&quot; &lt;b&gt; &#39;y&#39;</td><td align='right'> 10</td></tr>",
         "<tr><td>A&amp;B</td><td>&quot;x&quot; &lt;b&gt; &#39;y&#39;</td><td align='right'> 10</td></tr>"},
        {"<tr><td>A&B</td><td>\"x\" <b> 'y'</td><td align='right'> 10</td></tr>",
         "<tr><td>A&amp;B</td><td>&quot;x&quot; &lt;b&gt; &#39;y&#39;</td><td align='right'> 10</td></tr>"},
        // Anything that is not rows of that form is text.
        {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
        {"<tr><td>M</td><td>Bolt</td><td align='right'> x</td></tr>",
         "&lt;tr&gt;&lt;td&gt;M&lt;/td&gt;&lt;td&gt;Bolt&lt;/td&gt;&lt;td align=&#39;right&#39;&gt; x&lt;/td&gt;&lt;/tr&gt;"},
        {"<tr><td>M</td><td>Bolt</td><td align='right'> 1</td></tr><script>",
         "&lt;tr&gt;&lt;td&gt;M&lt;/td&gt;&lt;td&gt;Bolt&lt;/td&gt;&lt;td align=&#39;right&#39;&gt; 1&lt;/td&gt;&lt;/tr&gt;&lt;script&gt;"},
    };
    // EXPECT lets the loop go on after a mismatch, and the printed input tells which case failed.
    for (const auto& c : cases) EXPECT_EQ(server::MailLayout::itemRows(c.items), c.expected) << c.items;
}

}  // namespace
