#pragma once

// What the viewer controller tells a component of "Main Camera" before it replaces the view on
// screen. The controller knows only this, not who listens: the selection (ClickEvent) holds
// references into the displayed model and lets go of them here.
class ViewReplaced {
public:
    virtual ~ViewReplaced() = default;
    // The view on screen is about to be taken down.
    virtual void viewReplacing() = 0;

protected:
    ViewReplaced() = default;
    ViewReplaced(const ViewReplaced&) = default;
    ViewReplaced& operator=(const ViewReplaced&) = default;
};
