#pragma once

class TIniFile;

// Something that keeps its values in an ini file: the settings pages and the two connection
// dialogs.
class IIniStorable {
public:
    virtual ~IIniStorable() = default;
    virtual void SaveToIni(TIniFile& ini) = 0;
    virtual void LoadFromIni(TIniFile& ini) = 0;
};
