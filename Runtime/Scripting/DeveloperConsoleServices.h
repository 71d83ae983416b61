#pragma once
// The development console as the script bindings reach it, installed by the console when
// it exists (null entries: no console in this player).
struct DeveloperConsoleServices
{
    // Removes every entry (under the console's lock).
    void (*clear)() = nullptr;
    // True when the console holds entries and is not hidden.
    bool (*isVisible)() = nullptr;
    void (*setHidden)(bool hidden) = nullptr;
};

void SetDeveloperConsoleServices(const DeveloperConsoleServices& services);
const DeveloperConsoleServices& GetDeveloperConsoleServices();
