#pragma once

// The settings pages' handling of their values around a device read or write.
class IPageMarks {
public:
    virtual ~IPageMarks() = default;
    // Blanks the values before the page is read from the device.
    virtual void ClearPage() = 0;
    // Removes the change marks before the page is written to the device.
    virtual void ResetChangeMarks() = 0;
};
