#pragma once

namespace engine {

// What an element is to a screen reader (Accessible::roleName gives the names scripts write).
enum class AccessibleRole { Button, CheckBox, Slider, TextField, List, ListItem, Link, Image, Heading, Text, Dialog };

}  // namespace engine
