#pragma once

class QWidget;

// The skin "Charm": a style sheet stored in the resources whose rules each
// draw one named skin part; a control says which part it is drawn with in its
// "skinPart" property.
namespace Skin {

// Gives `window` the skin.
void Apply(QWidget* window);

// The skin adapter: gives the standard controls among everything `window`
// holds, its frames' controls included, the skin part of their kind, chosen
// by class. Controls of other classes (the result grid, panels, labels, the
// busy indicator) keep their own look. Run again after adding a page.
void ApplyAdapter(QWidget* window);

} // namespace Skin
