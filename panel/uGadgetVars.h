#pragma once

// The room variables the panel wants by name, and the table of them that the
// windows address by position. An entry only refers to the controller
// variable it is bound to; the allocation list owns that.

#include "uTavixVars.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TGadgetVar
{
public:
    // AIndex is -1 for a plain variable, else the room's element of an array.
    TGadgetVar(std::string AName, int32_t AIndex) : Name(std::move(AName)), Index(AIndex) {}

    bool HasIndex() const { return Index >= 0; }
    // Null unbinds. A room entry also points the controller variable at its
    // element.
    void Bind(TTavixVar* Var);

    std::string Name;
    int32_t Index = -1;
    TTavixVar* BoundVar = nullptr;
};

class TGadgetVarList
{
public:
    TGadgetVarList() = default;
    ~TGadgetVarList() { Clear(); }
    TGadgetVarList(const TGadgetVarList&) = delete;
    TGadgetVarList& operator=(const TGadgetVarList&) = delete;

    // Takes ownership; returns the new entry's position.
    int Add(std::unique_ptr<TGadgetVar> Var);
    int Count() const { return static_cast<int>(FItems.size()); }
    // Null when Index is out of range.
    TGadgetVar* Items(int Index) const;
    void Clear();
    // Must run before the allocation list that the entries refer to is
    // emptied or freed.
    void UnbindAll();

private:
    std::vector<std::unique_ptr<TGadgetVar>> FItems;
};
