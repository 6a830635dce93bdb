#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

// The displayed model's hierarchy as the tree panel lists it: one node per object (the model's
// root is node 0), in depth-first order, and the rows now shown: the nodes whose ancestors are
// all expanded, or, under a filter, the nodes whose names match with all their ancestors.
// Rows are node numbers only, so a list of 20,000 parts costs no UI objects: the panel builds
// rows for what fits on screen.
class AssemblyTree {
public:
    struct Node {
        engine::Handle<engine::GameObject> object;
        std::string name;
        int parent = -1;
        int depth = 0;
        std::vector<int> children;
        bool expanded = false;
    };

    // Reads the hierarchy under root. With keepExpanded, a tree of the same shape (the same
    // model after an undo or a hide) keeps which groups were open.
    void build(engine::GameObject& root, bool keepExpanded = false);
    void clear();

    const std::vector<Node>& nodes() const { return nodes_; }
    const Node& node(int index) const { return nodes_.at(static_cast<std::size_t>(index)); }
    const std::vector<int>& rows() const { return rows_; }
    engine::GameObject* root() const { return nodes_.empty() ? nullptr : nodes_.front().object.get(); }

    void setExpanded(int index, bool expanded);
    void toggle(int index) { setExpanded(index, !node(index).expanded); }
    // Opens every ancestor of the node, so that its row is shown (the filter stays).
    void reveal(int index);

    // Case- and accent-insensitive part of a name, folded as search folds it; empty for none.
    void setFilter(const std::string& text);
    const std::string& filter() const { return filter_; }
    bool filtering() const { return !foldedFilter_.empty(); }

    // The node of an object of the model, or -1.
    int nodeOf(const engine::GameObject* object) const;
    // The row showing the node, or -1.
    int rowOf(int index) const;

private:
    void addSubtree(engine::GameObject& o, int parent, int depth);
    void updateRows();
    void addRows(int index);
    const std::string& foldedName(int index);

    std::vector<Node> nodes_;
    std::vector<std::string> folded_;  // filled on the first filter
    std::vector<int> rows_;
    std::vector<char> kept_;           // under a filter: the node matches or holds a match
    std::unordered_map<const engine::GameObject*, int> index_;
    std::string filter_;
    std::string foldedFilter_;
};
