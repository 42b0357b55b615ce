// The framework's list-selection notifier interface: a list tells every
// receiver added to it of each change of its selection (by the user or by
// code), after its own Change event.
#pragma once

namespace kx::ui {

class ListBox;

class listSelectionNotificationReceiver {
public:
    virtual ~listSelectionNotificationReceiver() = default;
    virtual void selectionChanged(ListBox& list) = 0;
};

class listSelectionNotifier {
public:
    virtual ~listSelectionNotifier() = default;
    // Adding a receiver twice keeps one registration; receivers are told in the order added.
    virtual void addListSelectionNotificationReceiver(listSelectionNotificationReceiver* receiver) = 0;
    virtual void removeListSelectionNotificationReceiver(listSelectionNotificationReceiver* receiver) = 0;
};

} // namespace kx::ui
