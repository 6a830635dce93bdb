#pragma once

#include <memory>
#include <vector>

#include "app/viewer/AssemblyTree.h"
#include "engine/core/Component.h"

namespace engine {
class RectTransform;
class ScrollRect;
}  // namespace engine

// The assembly tree beside the model: the displayed model's hierarchy, groups with their child
// count, expand and collapse, indented rows, and a filter field ("TreeFilter") that narrows the
// tree to matching names with their ancestors. It slides in from the left when "TreeButton" is
// tapped.
//
// A row tap selects the object exactly as a tap on it in 3D does (ClickEvent::setParents: the
// same highlight, info panel and buttons), except the root row, which selects nothing and clears
// the selection (the whole machine is no part to order); the row of the selection is marked, and a selection
// made in 3D is scrolled into view. A row's eye hides or shows that object as an undoable step
// (a memento, as the hide button stores).
//
// Rows are a virtual list: the list's content is as tall as all rows, but only the rows that fit
// in the viewport exist, and scrolling binds them to other nodes.
class TreePanel : public engine::Component {
public:
    static constexpr float kSlideSeconds = 0.2f;

    std::shared_ptr<const engine::GameObject> rowTemplate;  // "prefabs/UI/TreeRow"
    float rowHeight = 72.0f;  // canvas units, row and gap
    float indent = 40.0f;     // canvas units per level

    void start() override;
    void update() override;

    void Toggle();
    void open();
    void close();
    bool isOpen() const { return open_; }

    const AssemblyTree& tree() const { return tree_; }
    void setFilter(const std::string& text);
    void toggleExpanded(int node);
    // As a tap on the row of the node, on its body, its expander or its eye.
    void selectNode(int node);
    void toggleVisibility(int node);
    // The rows that exist now (the visible ones), each with the node it shows.
    std::vector<std::pair<engine::GameObject*, int>> shownRows() const;
    // Brings the node's row into the viewport.
    void scrollTo(int node);

private:
    struct Row {
        engine::Handle<engine::GameObject> object;
        int node = -1;
    };

    void rebuildIfModelChanged();
    void followSelection();
    void layoutRows();
    void bindRow(Row& row, int rowIndex);
    void ensurePool();
    engine::RectTransform* viewport() const;
    engine::RectTransform* content() const;
    void slide(float dt);

    AssemblyTree tree_;
    std::vector<Row> pool_;
    engine::Handle<engine::GameObject> list_;
    engine::Handle<engine::GameObject> content_;
    engine::GameObject* lastSelection_ = nullptr;
    bool open_ = false;
    float shown_ = 0.0f;  // 0 closed .. 1 open, for the slide
    float closedX_ = 0.0f;
    float openX_ = 0.0f;
};
