#pragma once

#include <string>
#include <vector>

// The viewer tools' script commands, for tests and automation: `measure on|off`,
// `measure-points X1 Y1 X2 Y2` (screen pixels, origin bottom left), `explode PERCENT`,
// `focus NAME...` (a part of the displayed model, found as tap-part finds it), `xray on|off`,
// `section add AXIS [OFFSET]` / `section move N OFFSET` / `section flip N` / `section clear`
// (the section planes, numbered from 1; offsets in the machine's own units). Returns an empty
// string when the command was done, else what stood in its way.
class ToolCommands {
public:
    static std::string run(const std::string& command, const std::string& text, const std::vector<double>& numbers);

private:
    static std::string section(const std::string& text, const std::vector<double>& numbers);
};
