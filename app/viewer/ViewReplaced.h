#pragma once

// What the viewer controller tells the components of "Main Camera" around replacing the view on
// screen. The controller knows only this, not who listens: the selection (ClickEvent) holds
// references into the displayed model and lets go of them here; the viewer's tools (measure,
// explode) take down what they put on the view and bring it to the next one.
class ViewReplaced {
public:
    virtual ~ViewReplaced() = default;
    // The view on screen is about to be taken down.
    virtual void viewReplacing() = 0;
    // The next view is on screen.
    virtual void viewShown() {}
    // The user asked for the whole machine again ("Reset"), before its view is shown.
    virtual void viewReset() {}

protected:
    ViewReplaced() = default;
    ViewReplaced(const ViewReplaced&) = default;
    ViewReplaced& operator=(const ViewReplaced&) = default;
};
