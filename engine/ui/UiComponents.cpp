/*
 * Ties the type names and keys of scene files to C++ components, their fields and their callable
 * operations. registerUiComponents() asks the registry for a builder per type and chains the keys
 * onto it; plain members are bound by pointer, while values that need a check, a conversion or a
 * side effect go through a Reader that returns false for a value it cannot use. Two helpers add
 * the keys shared by graphics and by selectable controls. Theme sizes are looked up as a value is
 * read, so the look has to be in use before scenes load.
 */
#include "engine/ui/UiComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/Accessible.h"
#include "engine/ui/AccessibleLabel.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EdgeStrip.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Icon.h"
#include "engine/ui/IconRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Line.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/VerticalLayout.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"

namespace engine {
namespace {

// The shape of a custom field reader: it writes into the component and tells by its result whether
// the value was usable. Wrapping a lambda in this type makes it a std::function before field()
// sees it.
template <class T>
using Reader = std::function<bool(T&, const DataValue&, SceneLoadContext&)>;

// A size in canvas units, or the name of a theme size.
bool readSize(const DataValue& v, float& out) {
    // A number is taken as it stands, without a range check. A theme name is replaced by its size
    // here and now, so a later change of look does not reach sizes already stored.
    if (v.isNumber()) {
        out = static_cast<float>(v.asNumber());
        return true;
    }
    if (!v.isString()) return false;
    std::string s = v.asString();
    // Note that "control" is the corner radius and "controlHeight" the height. The names are
    // case-sensitive, and an unknown one leaves out as it was.
    if (s == "title") out = Theme::current().titleSize;
    else if (s == "heading") out = Theme::current().headingSize;
    else if (s == "body") out = Theme::current().bodySize;
    else if (s == "caption") out = Theme::current().captionSize;
    else if (s == "control") out = Theme::current().cornerRadius;
    else if (s == "controlHeight") out = Theme::current().controlHeight;
    else if (s == "icon") out = Theme::current().iconSize;
    else return false;
    return true;
}

// Takes the builder by reference so the caller can go on adding its own keys to it. The "template"
// keyword is needed because the builder's type depends on T; without it the "<" would parse as
// less-than.
template <class T>
void graphicFields(ComponentRegistry::Builder<T>& b) {
    b.template field<Color>("color", &T::color);
    b.template field<bool>("raycastTarget", &T::raycastTarget);
}

// Works for a T that has the Selectable members, inherited ones included. A setting added here
// becomes available to buttons, toggles, sliders and input fields at once.
template <class T>
void selectableFields(ComponentRegistry::Builder<T>& b) {
    b.template field<bool>("interactable", &T::interactable);
    b.template field<float>("disabledAlpha", &T::disabledAlpha);
    b.template field<float>("pressedShade", &T::pressedShade);
    b.template field<Handle<GameObject>>("selectOnUp", &T::selectOnUp);
    b.template field<Handle<GameObject>>("selectOnDown", &T::selectOnDown);
    b.template field<Handle<GameObject>>("selectOnLeft", &T::selectOnLeft);
    b.template field<Handle<GameObject>>("selectOnRight", &T::selectOnRight);
    b.field("navigation", Reader<T>([](T& s, const DataValue& v, SceneLoadContext&) {
        // A value that is not a string matches none of the three names, so it is refused along
        // with misspelt ones and navigation stays as it was.
        std::string n = v.isString() ? v.asString() : std::string();
        if (n == "Automatic") s.navigation = Selectable::Navigation::Automatic;
        else if (n == "Explicit") s.navigation = Selectable::Navigation::Explicit;
        else if (n == "None") s.navigation = Selectable::Navigation::None;
        else return false;
        return true;
    }));
    b.op("select", &T::select);
}

}  // namespace

void registerUiComponents() {
    registerRenderComponents();
    Color::defineName("clear", Color{1, 1, 1, 0});  // for any look

    ComponentRegistry::define<RectTransform>("RectTransform")
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("sizeDelta", Reader<RectTransform>([](RectTransform& r, const DataValue& v, SceneLoadContext& ctx) {
            // Tells the "stretch" reader that the file chose a size. With it the two keys may come
            // in either order: read first, the size is kept by "stretch"; read second, it
            // overwrites the zero that "stretch" wrote.
            r.sizeFromFile_ = true;
            return FieldCodec<glm::vec2>::read(v, ctx, r.sizeDelta);
        }))
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("layouts", Reader<RectTransform>([](RectTransform& r, const DataValue& v, SceneLoadContext& ctx) {
            if (!v.isArray()) return false;
            // A list replaces the one held before instead of adding to it. If a later entry is
            // bad, the reader returns false with the entries before it already stored.
            r.layouts.clear();
            for (std::size_t i = 0; i < v.size(); ++i) {
                const DataValue e = v[i];
                if (!e.isObject()) return false;
                RectTransform::Layout l;
                // A missing limit keeps the default of Layout, while one that is present but not a
                // number refuses the whole list.
                if (e.has("minWidth")) {
                    if (!e.member("minWidth").isNumber()) return false;
                    l.minWidth = static_cast<float>(e.member("minWidth").asNumber());
                }
                if (e.has("maxWidth")) {
                    if (!e.member("maxWidth").isNumber()) return false;
                    l.maxWidth = static_cast<float>(e.member("maxWidth").asNumber());
                }
                if (e.has("maxHeight")) {
                    if (!e.member("maxHeight").isNumber()) return false;
                    l.maxHeight = static_cast<float>(e.member("maxHeight").asNumber());
                }
                // Pairs each key with its slot in this entry, so five keys share one loop. The
                // pointers lead into the local l and are good for this pass only. A slot whose key
                // is missing stays empty, which keeps "not given" apart from a given zero.
                const std::pair<const char*, std::optional<glm::vec2>*> fields[] = {
                    {"anchorMin", &l.anchorMin}, {"anchorMax", &l.anchorMax}, {"pivot", &l.pivot},
                    {"sizeDelta", &l.sizeDelta}, {"anchoredPosition", &l.anchoredPosition}};
                for (const auto& [name, slot] : fields) {
                    if (!e.has(name)) continue;
                    // Read into a temporary first, so the slot is filled only once the read has
                    // succeeded.
                    glm::vec2 value(0.0f);
                    if (!FieldCodec<glm::vec2>::read(e.member(name), ctx, value)) return false;
                    *slot = value;
                }
                // Comes after the loop so that it wins over anchors in the same entry, yet keeps a
                // given size: "stretch" true with anchorMin (0.5, 0.5) and sizeDelta (-40, 0) ends
                // with anchors (0, 0) to (1, 1) and the size still (-40, 0).
                if (e.has("stretch") && e.member("stretch").isBool() && e.member("stretch").asBool()) {
                    l.anchorMin = glm::vec2(0.0f);
                    l.anchorMax = glm::vec2(1.0f);
                    if (!l.sizeDelta) l.sizeDelta = glm::vec2(0.0f);
                }
                r.layouts.push_back(l);
            }
            return true;
        }))
        .field("stretch", Reader<RectTransform>([](RectTransform& r, const DataValue& v, SceneLoadContext&) {
            if (!v.isBool()) return false;
            // False changes nothing: it does not undo anchors set earlier. When true, this key and
            // the anchor keys write the same members, so the one read last decides.
            if (v.asBool()) {
                r.anchorMin = glm::vec2(0.0f);
                r.anchorMax = glm::vec2(1.0f);
                // Without a size from the file, the default one must not be left on top of the
                // stretched anchors.
                if (!r.sizeFromFile_) r.sizeDelta = glm::vec2(0.0f);
            }
            return true;
        }));

    ComponentRegistry::define<Canvas>("Canvas")
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("sortingOrder", &Canvas::sortingOrder);

    {
        // The builder gets a name because the helper needs an lvalue to work on; the braces let
        // each block below reuse that name.
        auto b = ComponentRegistry::define<Line>("Line");
        graphicFields(b);
        b.field("rising", &Line::rising).field("width", &Line::width).field("outlineWidth", &Line::outlineWidth);
        b.template field<Color>("outlineColor", &Line::outlineColor);
    }
    ComponentRegistry::define<CanvasGroup>("CanvasGroup")
        .field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts);

    {
        auto b = ComponentRegistry::define<Text>("Text");
        graphicFields(b);
        // A literal text is no catalogue text: it replaces what a template's "key" showed.
        b.field("text", Reader<Text>([](Text& t, const DataValue& v, SceneLoadContext&) {
             if (!v.isString()) return false;
             // Needed even though refresh() notices changed text: a literal that happens to equal
             // the shown catalogue text would look unchanged there and be rewritten at the next
             // language change.
             t.forgetMessage();
             t.text = v.asString();
             return true;
         }))
            .field("key", Reader<Text>([](Text& t, const DataValue& v, SceneLoadContext&) {
                if (!v.isString()) return false;
                // Formats the text at once in the current language and notes the catalogue's
                // generation, which is how refresh() later knows that the label is out of date. Of
                // "key" and "text", the one read last decides what the label shows.
                t.show({v.asString(), {}});
                return true;
            }))
            .field("bold", &Text::bold)
            .field("wrap", &Text::wrap)
            .field("maxLines", &Text::maxLines)
            .field("fontSize", Reader<Text>([](Text& t, const DataValue& v, SceneLoadContext&) { return readSize(v, t.fontSize); }))
            .field("alignment", Reader<Text>([](Text& t, const DataValue& v, SceneLoadContext&) {
                // Built once, on the first alignment read, and shared by all labels after that. A
                // new Alignment value needs a row here before scene files can name it, and a look
                // at the switches in Text.cpp, whose default branches would take it for left or
                // top.
                static const std::pair<const char*, Text::Alignment> names[] = {
                    {"UpperLeft", Text::Alignment::UpperLeft},     {"UpperCenter", Text::Alignment::UpperCenter},
                    {"UpperRight", Text::Alignment::UpperRight},   {"MiddleLeft", Text::Alignment::MiddleLeft},
                    {"MiddleCenter", Text::Alignment::MiddleCenter}, {"MiddleRight", Text::Alignment::MiddleRight},
                    {"LowerLeft", Text::Alignment::LowerLeft},     {"LowerCenter", Text::Alignment::LowerCenter},
                    {"LowerRight", Text::Alignment::LowerRight}};
                if (!v.isString()) return false;
                for (const auto& [n, a] : names)
                    if (v.asString() == n) {
                        t.alignment = a;
                        return true;
                    }
                return false;
            }));
    }
    {
        auto b = ComponentRegistry::define<Image>("Image");
        graphicFields(b);
        // The corner radius goes through readSize(), so it may be a number or a theme name such as
        // "control"; the border width has no such names.
        b.field("sprite", &Image::sprite)
            .field("material", &Image::material)
            .field("borderWidth", &Image::borderWidth)
            .field("borderColor", &Image::borderColor)
            .field("fill", &Image::fill)
            .field("preserveAspect", &Image::preserveAspect)
            .field("cornerRadius", Reader<Image>([](Image& i, const DataValue& v, SceneLoadContext&) { return readSize(v, i.cornerRadius); }));
    }
    {
        auto b = ComponentRegistry::define<Icon>("Icon");
        graphicFields(b);
        b.field("size", &Icon::size).field("stroke", &Icon::stroke).field("icon", Reader<Icon>([](Icon& i, const DataValue& v, SceneLoadContext&) {
            // The name is checked while loading, so icons have to be known to the registry before
            // a scene that uses them is read. The string test comes first, so asString() is called
            // on strings only.
            if (!v.isString() || !IconRegistry::known(v.asString())) return false;
            i.icon = v.asString();
            return true;
        }));
    }
    {
        auto b = ComponentRegistry::define<Button>("Button");
        selectableFields(b);
        b.field("onClick", &Button::onClick).op("click", &Button::click);
    }
    {
        auto b = ComponentRegistry::define<Toggle>("Toggle");
        selectableFields(b);
        b.field("onValueChanged", &Toggle::onValueChanged)
            .field("graphic", &Toggle::graphic)
            .field("drawSwitch", &Toggle::drawSwitch)
            .field("isOn", Reader<Toggle>([](Toggle& t, const DataValue& v, SceneLoadContext&) {
                if (!v.isBool()) return false;
                // Writes the private member directly, so loading fires no onValueChanged; awake()
                // passes the state on to the graphic. The access rests on Toggle naming
                // registerUiComponents() as a friend, so this reader cannot simply move to a
                // helper above.
                t.isOn_ = v.asBool();  // the graphic may not exist yet; the drawer follows isOn
                return true;
            }))
            .op("setIsOn", &Toggle::setIsOn);
    }
    {
        auto b = ComponentRegistry::define<Slider>("Slider");
        selectableFields(b);
        // A file that gives value 50 before maxValue 100 keeps its 50, since nothing is limited
        // while the keys are read.
        b.field("onValueChanged", &Slider::onValueChanged)
            .field("minValue", &Slider::minValue)
            .field("maxValue", &Slider::maxValue)
            .field("wholeNumbers", &Slider::wholeNumbers)
            .field("showHandle", &Slider::showHandle)
            // Kept as given and constrained when read, so the order of the file's keys is free.
            .field("value", &Slider::value_)
            .op("setValue", &Slider::setValue);
    }
    {
        auto b = ComponentRegistry::define<InputField>("InputField");
        selectableFields(b);
        b.field("onValueChanged", &InputField::onValueChanged)
            .field("onEndEdit", &InputField::onEndEdit)
            .field("onSubmit", &InputField::onSubmit)
            .field("textComponent", &InputField::textComponent)
            .field("placeholder", &InputField::placeholder)
            .field("characterLimit", &InputField::characterLimit)
            .field("text", Reader<InputField>([](InputField& f, const DataValue& v, SceneLoadContext&) {
                if (!v.isString()) return false;
                // Goes through the quiet setter, so filling a field from the file is not reported
                // as a user's edit.
                f.setTextWithoutNotify(v.asString());
                return true;
            }))
            .field("contentType", Reader<InputField>([](InputField& f, const DataValue& v, SceneLoadContext&) {
                // Has no value until parseContentType() succeeds, so it must not be used before
                // the check below has passed.
                InputField::ContentType t;
                if (!v.isString() || !InputField::parseContentType(v.asString(), t)) return false;
                f.setContentType(t);
                return true;
            }))
            .op("activateInputField", &InputField::activateInputField)
            .op("deactivateInputField", &InputField::deactivateInputField)
            .op("setText", &InputField::setText);
    }
    ComponentRegistry::define<AccessibleLabel>("AccessibleLabel")
        .field("key", &AccessibleLabel::key)
        .field("role", Reader<AccessibleLabel>([](AccessibleLabel& a, const DataValue& v, SceneLoadContext&) {
            if (!v.isString()) return false;
            // A name that is not a role empties the member, even if it held one before, and the
            // empty result is what refuses the value. A value that is not a string leaves the
            // member alone.
            a.role = Accessible::roleNamed(v.asString());
            return a.role.has_value();
        }));
    // Registered without keys of its own: the name alone lets a scene file add the component.
    ComponentRegistry::define<EventSystem>("EventSystem");
    ComponentRegistry::define<RectMask>("RectMask");
    ComponentRegistry::define<EdgeStrip>("EdgeStrip")
        .field("edge", Reader<EdgeStrip>([](EdgeStrip& e, const DataValue& v, SceneLoadContext&) {
            // With both accepted words checked here, the next line can take whatever is not "Top"
            // for "Bottom". A third edge would need both lines changed.
            if (!v.isString() || (v.asString() != "Top" && v.asString() != "Bottom")) return false;
            e.edge = v.asString() == "Top" ? EdgeStrip::Edge::Top : EdgeStrip::Edge::Bottom;
            return true;
        }));
    ComponentRegistry::define<VerticalLayout>("VerticalLayout")
        .field("paddingBottom", &VerticalLayout::paddingBottom);
    // The drag threshold and scroll sensitivity are multiplied by the canvas scale when UiModule
    // uses them: a threshold of 10 at scale 2 means the pointer must move more than 20 pixels
    // before the list takes over the gesture.
    ComponentRegistry::define<ScrollRect>("ScrollRect")
        .field("content", &ScrollRect::content)
        .field("vertical", &ScrollRect::vertical)
        .field("horizontal", &ScrollRect::horizontal)
        .field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .field("dragThreshold", &ScrollRect::dragThreshold)
        .op("setVerticalNormalizedPosition", &ScrollRect::setVerticalNormalizedPosition);
}

}  // namespace engine
