#pragma once

#include <string>
#include <string_view>

namespace server {

// Text placed into HTML (mails, pages) goes through here so that it can never become markup.
class HtmlText {
public:
    static std::string escape(std::string_view text);
};

}  // namespace server
