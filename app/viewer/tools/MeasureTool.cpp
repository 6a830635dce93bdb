/*
 * Turns taps on the model into measured distances and keeps their drawings on the view. A tap goes
 * through pickAt() to pointAt(), which finds the part under it and snaps to a corner or edge of
 * the triangle hit; the first point waits in pending_, the second completes a Measurement. Points
 * are stored in their part's own space for drawing and in the model's space for the distance,
 * which is fixed once at the second tap. update() calls placeAll() each frame, so lines and labels
 * follow camera and parts even while measuring is off.
 */
#include "app/viewer/tools/MeasureTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/camera/PointerGesture.h"
#include "app/viewer/PartLocator.h"
#include "app/viewer/RuntimeController.h"
#include "app/viewer/tools/ExplodeTool.h"
#include "engine/core/Bounds.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Icon.h"
#include "engine/ui/Image.h"
#include "engine/ui/Line.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"

using engine::GameObject;
using engine::Log;

namespace {

// The snapping reach in screen pixels: kSnapPoints times the display's scale, so a scale of 2
// doubles it. Scales below 1 count as 1, and so does having no engine.
float snapPixels() {
    float scale = 1.0f;
    if (engine::Engine::exists()) scale = std::max(1.0f, engine::Engine::current().platform().dpiScale());
    return MeasureTool::kSnapPoints * scale;
}

// The point of the screen segment [a, b] nearest p, as a share of the way from a.
float along(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    // For a = (0, 0), b = (10, 0) and p = (4, 3) this is 40 / 100 = 0.4. A segment seen end on has
    // no length and yields a itself instead of dividing by zero.
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    return len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
}

// The model's own placements: an exploded group counts where it belongs.
glm::vec3 inModel(const GameObject& part, const glm::vec3& local) {
    // Without a RuntimeController the present world placement stands in for the model's.
    if (!RuntimeController::RC) return glm::vec3(part.transform().localToWorld() * glm::vec4(local, 1.0f));
    const ExplodeTool* explode = ExplodeTool::ofMainCamera();
    // The callback hands over the home position of an exploded group and nullptr for other
    // objects, whose own placement then counts.
    const glm::mat4 m = RuntimeController::RC->inModel(
        part, [explode](const GameObject& o) { return explode ? explode->homePosition(o) : nullptr; });
    return glm::vec3(m * glm::vec4(local, 1.0f));
}

// Anchored to the parent's zero corner with the pivot in the middle, so anchoredPosition is the
// object's centre counted from that corner, as placeAll() writes it.
engine::RectTransform& rectOn(GameObject& o) {
    auto& r = o.addComponent<engine::RectTransform>();
    r.anchorMin = r.anchorMax = glm::vec2(0.0f);
    r.pivot = glm::vec2(0.5f);
    return r;
}

// Every object of the box's subtree with a shown mesh, with its placement relative to the root.
void shownMeshes(const GameObject& o, const glm::mat4& toRoot,
                 const std::function<void(const engine::MeshRenderer&, const glm::mat4&)>& f) {
    // An inactive object cuts off its whole subtree. Only the object's own switch is asked, so a
    // root hidden merely through its parent is still walked.
    if (!o.activeSelf()) return;
    if (const auto* r = o.getComponent<engine::MeshRenderer>(); r && r->mesh) f(*r, toRoot);
    for (const auto& child : o.children()) shownMeshes(*child, RuntimeController::below(toRoot, child->transform()), f);
}

}  // namespace

MeasureTool* MeasureTool::ofMainCamera() {
    GameObject* camera = GameObject::find("Main Camera");
    return camera ? camera->getComponent<MeasureTool>() : nullptr;
}

void MeasureTool::start() {
    // Found while it is still active: GameObject::find sees no inactive object.
    if (GameObject* hint = GameObject::find("MeasureHint")) hint_ = hint->handle();
    // An empty message deactivates the hint, so this has to follow the lookup above.
    setHint({});
}

void MeasureTool::onDestroy() { clear(); }

GameObject* MeasureTool::container() const { return GameObject::find("Measurements"); }

// Text and visibility go together: an empty message hides the hint, any other shows it. Without a
// hint object the call does nothing.
void MeasureTool::setHint(engine::Message text) {
    GameObject* hint = hint_.get();
    if (!hint) return;
    hint->setActive(!text.empty());
    if (auto* t = hint->getComponent<engine::Text>()) t->show(std::move(text));
}

// Switching off drops a first point still waiting for its second, with its marker, but leaves
// finished measurements on the view. Setting the state it already has changes nothing, so a
// waiting point survives that.
void MeasureTool::setMeasuring(bool on) {
    if (on == measuring_) return;
    measuring_ = on;
    if (!on && pending_) {
        pending_.reset();
        if (GameObject* m = pendingMarker_.get()) GameObject::destroy(*m);
        pendingMarker_.reset();
    }
    setHint(on ? engine::Message{"measure.tapTheFirstPoint", {}} : engine::Message{});
    Log::line(std::string("[MeasureTool] Measuring ") + (on ? "on" : "off"));
}

// Taps are read only while measuring; the placing runs regardless, since finished measurements
// stay visible.
void MeasureTool::update() {
    if (measuring_) {
        if (const auto tap = PointerGesture::tap()) pickAt(tap->position);
    }
    placeAll();
}

// Returns nothing only when no part lies under the point. If the mesh data or its indices cannot
// supply the triangle, the bare hit point is returned without a snap.
std::optional<MeasureTool::Point> MeasureTool::pointAt(const engine::Camera& camera, glm::vec2 screenPoint) {
    const auto hit = PartLocator::hitAt(camera, screenPoint);
    if (!hit || !hit->object) return std::nullopt;
    Point p;
    p.part = hit->object->handle();
    const glm::mat4 toWorld = hit->object->transform().localToWorld();
    // Kept in the part's own space, so the point stays on the part when the part or a group above
    // it moves.
    p.local = glm::vec3(glm::inverse(toWorld) * glm::vec4(hit->point, 1.0f));
    const auto* renderer = hit->object->getComponent<engine::MeshRenderer>();
    const engine::MeshData* data = renderer ? renderer->mesh.data() : nullptr;
    // Three indices to a triangle: triangle 5 uses indices 15, 16 and 17.
    const std::size_t first = static_cast<std::size_t>(hit->triangle) * 3;
    if (!data || first + 2 >= data->indices.size()) return p;
    glm::vec3 corner[3];
    glm::vec2 onScreen[3];
    const glm::vec2 screen = engine::Camera::screenSize();
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t index = data->indices[first + static_cast<std::size_t>(i)];
        if (index >= data->positions.size()) return p;
        corner[i] = data->positions[index];
        const glm::vec3 s = camera.worldToScreenPoint(glm::vec3(toWorld * glm::vec4(corner[i], 1.0f)), screen);
        onScreen[i] = glm::vec2(s);
    }
    // Closeness is judged on screen, not in the model, so zooming in makes the triangle's corners
    // easier to tell apart.
    const float slop = snapPixels();
    // A corner first: it is also on two edges.
    float best = slop;
    // best shrinks with each hit, so the nearest corner wins; on a tie the later one does.
    for (int i = 0; i < 3; ++i) {
        const float d = glm::distance(onScreen[i], screenPoint);
        if (d <= best) {
            best = d;
            p.local = corner[i];
            p.snap = Snap::Vertex;
        }
    }
    if (p.snap == Snap::Vertex) return p;
    // The reach starts afresh, as no corner was close enough to narrow it.
    best = slop;
    for (int i = 0; i < 3; ++i) {
        // Pairs the corners as 0-1, 1-2 and 2-0, which covers the three edges.
        const int j = (i + 1) % 3;
        const float t = along(screenPoint, onScreen[i], onScreen[j]);
        const float d = glm::distance(onScreen[i] + (onScreen[j] - onScreen[i]) * t, screenPoint);
        if (d <= best) {
            best = d;
            p.local = corner[i] + (corner[j] - corner[i]) * t;
            p.snap = Snap::Edge;
        }
    }
    return p;
}

// True means a point was taken, be it the first or the second. A tap beside the model gives false
// and keeps a waiting first point, so the user can simply tap again.
bool MeasureTool::pickAt(glm::vec2 screenPoint) {
    // The camera on this object goes first, the main camera is the fallback.
    const engine::Camera* camera = gameObject().getComponent<engine::Camera>();
    if (!camera) camera = engine::Camera::main();
    if (!camera) return false;
    std::optional<Point> p = pointAt(*camera, screenPoint);
    if (!p) {
        setHint({pending_ ? "measure.noPartSecondPoint" : "measure.noPartFirstPoint", {}});
        return false;
    }
    GameObject* part = p->part.get();
    // Fixed at the moment of the tap with exploded groups counted at home, so the distance comes
    // out the same at any amount of explosion.
    p->model = inModel(*part, p->local);
    // A message of its own, nested as the "snap" argument in the hint after either tap.
    const auto snapped = std::make_shared<const engine::Message>(engine::Message{
        p->snap == Snap::Vertex ? "measure.snappedToACorner" : p->snap == Snap::Edge ? "measure.snappedToAnEdge" : "measure.onTheSurface",
        {}});
    if (!pending_) {
        pending_ = p;
        GameObject& marker = makeMarker("MeasureStart", p->snap != Snap::Surface);
        pendingMarker_ = marker.handle();
        setHint({"measure.tapTheSecondPoint", {{"snap", snapped}}});
        placeAll();
        return true;
    }
    Measurement m;
    // Counts up from 1 and is not lowered by remove(), so a number names one measurement until
    // clear() starts over.
    m.number = ++counter_;
    m.a = *pending_;
    m.b = *p;
    m.distance = glm::distance(m.a.model, m.b.model);
    pending_.reset();
    if (GameObject* old = pendingMarker_.get()) GameObject::destroy(*old);
    pendingMarker_.reset();
    // build() stores the handles of the new objects in m, so it must run before m is copied into
    // the list; otherwise the stored copy could neither be placed nor removed.
    build(m);
    measurements_.push_back(m);
    setHint({"measure.measuredTapTheNext",
             {{"snap", snapped}, {"length", std::make_shared<const engine::Message>(lengthMessage(m.distance))}}});
    Log::line("[MeasureTool] Measurement " + std::to_string(m.number) + ": " + formatLength(m.distance) + " (" +
              m.a.part.get()->name() + " to " + part->name() + ")");
    // Places the new objects before returning, without waiting for the next update().
    placeAll();
    return true;
}

// Makes one end dot, used both for the waiting first point and for the ends of a finished
// measurement. It gets its place later, from placeAll().
GameObject& MeasureTool::makeMarker(const std::string& name, bool snapped) {
    GameObject& marker = GameObject::create(name);
    if (GameObject* c = container()) marker.setParent(c, false);
    auto& r = rectOn(marker);
    r.sizeDelta = glm::vec2(kEndSize);
    auto& img = marker.addComponent<engine::Image>();
    // A snapped end is a filled dot; one on the open surface a ring.
    img.color = snapped ? engine::Theme::current().primary : engine::Theme::current().surface;
    img.cornerRadius = kEndSize * 0.5f;
    img.borderWidth = snapped ? 4.0f : 6.0f;
    img.borderColor = snapped ? engine::Theme::current().surface : engine::Theme::current().primary;
    // The dot must not catch the pointer, or it would cover the model beneath it from the next
    // tap.
    img.raycastTarget = false;
    return marker;
}

// Creates the line, two ends and label of one measurement and records their handles in m. The
// distance has to be set already, as the label's text is made here once. The close button is a
// child of the label, so it moves and hides with it and needs no handle of its own.
void MeasureTool::build(Measurement& m) {
    GameObject* parent = container();
    const std::string n = std::to_string(m.number);
    GameObject& line = GameObject::create("MeasureLine " + n);
    if (parent) line.setParent(parent, false);
    rectOn(line);
    auto& stroke = line.addComponent<engine::Line>();
    // Dark on a white band: it reads along any edge of any colour.
    stroke.color = engine::Theme::current().textPrimary;
    stroke.outlineWidth = 3.0f;
    stroke.outlineColor = engine::Theme::current().surface;
    stroke.raycastTarget = false;
    m.line = line.handle();
    m.endA = makeMarker("MeasureEnd " + n + " A", m.a.snap != Snap::Surface).handle();
    m.endB = makeMarker("MeasureEnd " + n + " B", m.b.snap != Snap::Surface).handle();

    GameObject& label = GameObject::create("MeasureLabel " + n);
    if (parent) label.setParent(parent, false);
    auto& lr = rectOn(label);
    lr.sizeDelta = glm::vec2(300.0f, 72.0f);
    auto& card = label.addComponent<engine::Image>();
    card.color = engine::Theme::current().surface;
    card.cornerRadius = 36.0f;
    card.borderWidth = 3.0f;
    card.borderColor = engine::Theme::current().primary;
    auto& text = label.addComponent<engine::Text>();
    text.show(lengthMessage(m.distance));
    text.fontSize = engine::Theme::current().captionSize;
    text.bold = true;
    text.color = engine::Theme::current().textPrimary;
    text.alignment = engine::Text::Alignment::MiddleCenter;
    text.wrap = false;
    m.label = label.handle();

    // Removing it: a close button at the label's right end.
    GameObject& close = GameObject::create("MeasureRemove " + n);
    close.setParent(&label, false);
    auto& cr = close.addComponent<engine::RectTransform>();
    // Anchored to the middle of the label's right edge and growing rightwards: with a label 300
    // wide, the button reaches from 308 to 380, counted from the label's left edge.
    cr.anchorMin = cr.anchorMax = glm::vec2(1.0f, 0.5f);
    cr.pivot = glm::vec2(0.0f, 0.5f);
    cr.anchoredPosition = glm::vec2(8.0f, 0.0f);
    cr.sizeDelta = glm::vec2(72.0f);
    auto& bg = close.addComponent<engine::Image>();
    bg.color = engine::Theme::current().surface;
    bg.cornerRadius = 36.0f;
    auto& button = close.addComponent<engine::Button>();
    // The listener keeps a copy of the number, not a reference to m, which is a local of pickAt()
    // and gone by the time the button is tapped.
    const int number = m.number;
    button.onClick.addListener([this, number](const engine::OpArg&) { remove(number); });
    GameObject& icon = GameObject::create("Icon");
    icon.setParent(&close, false);
    icon.addComponent<engine::RectTransform>().stretch();
    auto& glyph = icon.addComponent<engine::Icon>();
    glyph.icon = "close";
    glyph.size = 40.0f;
    glyph.color = engine::Theme::current().textSecondary;
}

// Moves what exists and creates nothing. Without a main camera or the "Measurements" container the
// drawings stay as they were.
void MeasureTool::placeAll() {
    const engine::Camera* camera = engine::Camera::main();
    GameObject* parent = container();
    if (!camera || !parent) return;
    const auto* rect = parent->getComponent<engine::RectTransform>();
    const engine::Canvas* canvas = rect ? rect->rootCanvas() : nullptr;
    // Screen pixels divided by this give canvas units: pixel 600 at a factor of 2 is 300. A
    // missing canvas or a factor of 0 counts as 1.
    const float scale = canvas && canvas->scaleFactor() > 0.0f ? canvas->scaleFactor() : 1.0f;
    const glm::vec2 screen = engine::Camera::screenSize();
    // Where a picked point shows now, in canvas units; none behind the camera or off the view.
    auto where = [&](const Point& p) -> std::optional<glm::vec2> {
        const GameObject* part = p.part.get();
        if (!part || !part->activeInHierarchy()) return std::nullopt;
        const glm::vec3 s =
            camera->worldToScreenPoint(glm::vec3(part->transform().localToWorld() * glm::vec4(p.local, 1.0f)), screen);
        if (s.z <= 0.0f) return std::nullopt;
        return glm::vec2(s) / scale;
    };
    // Hides an object that has no position and shows it again once it has one, so a measurement
    // returns by itself when its hidden part does.
    auto put = [](GameObject* o, std::optional<glm::vec2> at) {
        if (!o) return;
        o->setActive(at.has_value());
        if (at) o->getComponent<engine::RectTransform>()->anchoredPosition = *at;
    };
    if (pending_) put(pendingMarker_.get(), where(*pending_));
    for (const Measurement& m : measurements_) {
        const auto a = where(m.a), b = where(m.b);
        put(m.endA.get(), a);
        put(m.endB.get(), b);
        const bool both = a && b;
        // The label sits 56 units above the middle of the line: ends at (100, 200) and (300, 400)
        // put it at (200, 356). It needs both ends, while each end dot shows on its own.
        put(m.label.get(), both ? std::optional<glm::vec2>((*a + *b) * 0.5f + glm::vec2(0.0f, 56.0f)) : std::nullopt);
        GameObject* line = m.line.get();
        if (!line) continue;
        line->setActive(both);
        if (!both) continue;
        auto* r = line->getComponent<engine::RectTransform>();
        r->anchoredPosition = (*a + *b) * 0.5f;
        // The line is drawn as the diagonal of the box between its ends. At least 1 unit each way
        // keeps a level or upright line from collapsing to a box without area.
        r->sizeDelta = glm::max(glm::abs(*b - *a), glm::vec2(1.0f));
        // Rising when the right-hand end is the higher one.
        line->getComponent<engine::Line>()->rising = (b->x - a->x) * (b->y - a->y) >= 0.0f;
    }
}

void MeasureTool::remove(int number) {
    // An unknown number is ignored, so removing the same measurement twice does no harm.
    auto it = std::find_if(measurements_.begin(), measurements_.end(),
                           [number](const Measurement& m) { return m.number == number; });
    if (it == measurements_.end()) return;
    // The objects go before the entry, because the entry holds the handles that lead to them.
    for (auto* h : {&it->line, &it->endA, &it->endB, &it->label})
        if (GameObject* o = h->get()) GameObject::destroy(*o);
    measurements_.erase(it);
    Log::line("[MeasureTool] Measurement " + std::to_string(number) + " removed");
}

// Removes finished measurements and a waiting first point, and numbering starts at 1 again. The
// measuring state stays as it is; if it is on, the hint asks for a first point once more.
void MeasureTool::clear() {
    while (!measurements_.empty()) remove(measurements_.back().number);
    pending_.reset();
    if (GameObject* m = pendingMarker_.get()) GameObject::destroy(*m);
    pendingMarker_.reset();
    counter_ = 0;
    if (measuring_) setHint({"measure.tapTheFirstPoint", {}});
}

std::string MeasureTool::formatLength(float metres) {
    char buf[64];
    const double m = std::abs(static_cast<double>(metres));
    if (m < 1.0)
        std::snprintf(buf, sizeof buf, "%.1f mm", m * 1000.0);
    else
        std::snprintf(buf, sizeof buf, "%.3f m", m);
    return buf;
}

// Uses the same one-metre limit as formatLength(), but passes the figure on unrounded as an
// argument of the message.
engine::Message MeasureTool::lengthMessage(float metres) {
    const double m = std::abs(static_cast<double>(metres));
    if (m < 1.0) return {"measure.millimetres", {{"value", m * 1000.0}}};
    return {"measure.metres", {{"value", m}}};
}

// Each axis picks its unit by itself, so one size may mix metres and millimetres.
engine::Message MeasureTool::sizeMessage(const glm::vec3& size) {
    auto figure = [](float v) { return std::make_shared<const engine::Message>(lengthMessage(v)); };
    return {"measure.size", {{"x", figure(size.x)}, {"y", figure(size.y)}, {"z", figure(size.z)}}};
}

std::string MeasureTool::formatSize(const glm::vec3& size) {
    return formatLength(size.x) + " \xC3\x97 " + formatLength(size.y) + " \xC3\x97 " + formatLength(size.z);
}

// Gives the object's extents along its own axes, so a part that is turned in the model does not
// measure larger. With no shown mesh below it the size is zero.
glm::vec3 MeasureTool::ownSize(const GameObject& object) {
    // The box is taken in the object's own space over its meshes' vertices; its axes' lengths in
    // the model's space give the figures (exact under scales, turns and mirrors above it).
    engine::Bounds box;
    // Starts from the identity, leaving the object's own transform out of the box. It enters once,
    // through toModel below; including it here would count its scale twice.
    shownMeshes(object, glm::mat4(1.0f), [&](const engine::MeshRenderer& r, const glm::mat4& toObject) {
        for (const glm::vec3& v : r.mesh.data()->positions) box.encapsulate(glm::vec3(toObject * glm::vec4(v, 1.0f)));
    });
    if (box.empty()) return glm::vec3(0.0f);
    glm::mat4 toModel = object.transform().localToWorld();
    if (RuntimeController::RC) {
        const ExplodeTool* explode = ExplodeTool::ofMainCamera();
        toModel = RuntimeController::RC->inModel(
            object, [explode](const GameObject& o) { return explode ? explode->homePosition(o) : nullptr; });
    }
    // The length of a matrix column is the scale along that axis, whatever the rotation: a box of
    // 200 x 100 x 50 under a scale of 0.001 gives 0.2 x 0.1 x 0.05.
    const glm::vec3 axes(glm::length(glm::vec3(toModel[0])), glm::length(glm::vec3(toModel[1])),
                         glm::length(glm::vec3(toModel[2])));
    return (box.max - box.min) * axes;
}
