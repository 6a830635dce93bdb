#pragma once

#include <string>

#include "engine/core/Component.h"

// Settings: the text-size button in the top bar ("TextSizeButton") and the choice it opens
// ("TextSizeCanvas": one button per size, "100", "130", "160", each labelled with its percentage
// in the language's way, the one in use marked). A choice applies at once and is kept.
class TextSizeChoice : public engine::Component {
public:
    void start() override;

    void open();
    void close();
    void choose(std::string percent);  // "100", "130", "160"

private:
    void showCurrent();
};
