#pragma once

// Turns the elements of an AI reply card into widgets: text, images, icons, toggle lists and
// embedded posts have views of their own; buttons, groups, input fields, text areas and links
// are plain controls. An element of a kind this client does not know draws nothing and takes no
// room. Groups and toggle lists place their children through the same renderer, so element
// lists nest to any depth.

#include <vector>

#include "NuvloCore/AIAgent/CardElement.h"

class QBoxLayout;
class QWidget;

namespace nuvlo::capture {

struct AISessionServices;

struct ElementRenderer {
    // The view of one element, parented to `parent`; nullptr when the element draws nothing.
    static QWidget* make(const core::CardElement& element, const AISessionServices* services, QWidget* parent);
    // One view per element, in order, added to `layout` (views of a fixed width keep it and sit
    // at the leading edge). Returns how many views were added.
    static int addElements(QBoxLayout* layout, const std::vector<core::CardElement>& elements,
                           const AISessionServices* services, QWidget* parent);
};

}  // namespace nuvlo::capture
