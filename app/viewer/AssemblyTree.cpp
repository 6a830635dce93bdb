/*
 * Flattens a model's objects into nodes_ and derives from it rows_, the node numbers to list.
 * build() ends in setFilter(), which marks kept_ and calls updateRows(); setExpanded() and
 * reveal() change the open flags and call updateRows() when something changed. Node numbers index
 * nodes_, kept_ and folded_ alike, and a parent's number is always smaller than its children's.
 */
#include "app/viewer/AssemblyTree.h"

#include <algorithm>

#include "app/viewer/PartNameIndex.h"

using engine::GameObject;

// The filter text is left in place, so build() can apply it to the next model.
void AssemblyTree::clear() {
    nodes_.clear();
    folded_.clear();
    rows_.clear();
    kept_.clear();
    index_.clear();
}

void AssemblyTree::build(GameObject& root, bool keepExpanded) {
    // Moved out before clear() so that the old open flags can still be compared and copied.
    std::vector<Node> old = std::move(nodes_);
    clear();
    nodes_.reserve(old.size());
    addSubtree(root, -1, 0);
    // The same shape means the same count, and the same name and parent at each number. The
    // objects themselves may be new ones.
    bool sameShape = keepExpanded && old.size() == nodes_.size();
    for (std::size_t i = 0; sameShape && i < old.size(); ++i)
        sameShape = old[i].name == nodes_[i].name && old[i].parent == nodes_[i].parent;
    if (sameShape)
        for (std::size_t i = 0; i < old.size(); ++i) nodes_[i].expanded = old[i].expanded;
    else
        nodes_.front().expanded = true;  // the model's first level shows at once
    index_.reserve(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) index_.emplace(nodes_[i].object.get(), static_cast<int>(i));
    setFilter(filter_);
}

void AssemblyTree::addSubtree(GameObject& o, int parent, int depth) {
    // Iterative: a deep model must not run out of stack.
    struct Pending {
        GameObject* object;
        int parent;
        int depth;
    };
    std::vector<Pending> stack{{&o, parent, depth}};
    while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        const int index = static_cast<int>(nodes_.size());
        Node n;
        n.object = p.object->handle();
        n.name = p.object->name();
        n.parent = p.parent;
        n.depth = p.depth;
        n.children.reserve(p.object->childCount());
        nodes_.push_back(std::move(n));
        // The parent is reached by number, not by a kept reference, because push_back may move
        // nodes_.
        if (p.parent >= 0) nodes_[static_cast<std::size_t>(p.parent)].children.push_back(index);
        const auto& children = p.object->children();
        // Pushed last to first, so the first child is popped next. A root with children A and B,
        // where A holds A1, is numbered root 0, A 1, A1 2, B 3.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({it->get(), index, p.depth + 1});
    }
}

void AssemblyTree::setExpanded(int index, bool expanded) {
    Node& n = nodes_.at(static_cast<std::size_t>(index));
    if (n.expanded == expanded) return;
    n.expanded = expanded;
    updateRows();
}

// The node's own flag is untouched, and the rows are rebuilt once at the end, not for each
// ancestor.
void AssemblyTree::reveal(int index) {
    bool changed = false;
    for (int p = node(index).parent; p >= 0; p = node(p).parent) {
        Node& n = nodes_[static_cast<std::size_t>(p)];
        changed = changed || !n.expanded;
        n.expanded = true;
    }
    if (changed) updateRows();
}

// Differing sizes mean the names are not folded yet, as after clear(); the first call then folds
// all of them.
const std::string& AssemblyTree::foldedName(int index) {
    if (folded_.size() != nodes_.size()) {
        folded_.resize(nodes_.size());
        for (std::size_t i = 0; i < nodes_.size(); ++i) folded_[i] = PartNameIndex::fold(nodes_[i].name);
    }
    return folded_[static_cast<std::size_t>(index)];
}

void AssemblyTree::setFilter(const std::string& text) {
    filter_ = text;
    foldedFilter_ = PartNameIndex::fold(text);
    kept_.assign(nodes_.size(), 0);
    if (filtering()) {
        // Matches with every ancestor; the model's root always stays as the tree's top.
        for (int i = static_cast<int>(nodes_.size()) - 1; i >= 0; --i) {
            if (foldedName(i).find(foldedFilter_) == std::string::npos) continue;
            // A kept ancestor already had its own ancestors marked, so the climb stops there and
            // each node is marked at most once.
            for (int a = i; a >= 0 && !kept_[static_cast<std::size_t>(a)]; a = node(a).parent) kept_[static_cast<std::size_t>(a)] = 1;
        }
    }
    updateRows();
}

void AssemblyTree::updateRows() {
    rows_.clear();
    if (nodes_.empty()) return;
    // Any match marks the root too, so an unmarked root means nothing matched and the list stays
    // empty.
    if (filtering() && !kept_[0]) return;
    addRows(0);
}

// Walks with its own stack, as addSubtree() does, so depth costs no call stack. Children are
// pushed in reverse to come out in model order.
void AssemblyTree::addRows(int top) {
    std::vector<int> stack{top};
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        rows_.push_back(i);
        const Node& n = nodes_[static_cast<std::size_t>(i)];
        // Under a filter every match shows: the groups on its way are open.
        if (!filtering() && !n.expanded) continue;
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
            if (!filtering() || kept_[static_cast<std::size_t>(*it)]) stack.push_back(*it);
    }
}

int AssemblyTree::nodeOf(const GameObject* object) const {
    auto it = index_.find(object);
    return it == index_.end() ? -1 : it->second;
}

// Searches the rows from the top, so the cost grows with the list. A node inside a closed group or
// outside the filter gives -1.
int AssemblyTree::rowOf(int index) const {
    auto it = std::find(rows_.begin(), rows_.end(), index);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}
