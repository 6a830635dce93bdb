#pragma once

#include <string>

#include "engine/core/Component.h"

// Settings: the language button in the top bar ("LanguageButton", labelled with the language in
// use) and the choice it opens ("LanguageCanvas": one button per language, each named in its own
// language, the one in use marked). A choice applies at once and is kept.
class LanguageChoice : public engine::Component {
public:
    void start() override;

    void open();
    void close();
    void choose(std::string code);  // "en", "nl", "de", "fr"

private:
    void showCurrent();
};
