#pragma once

#include "platform/widgets/ShellApi.h"

#include <QIcon>
#include <QImage>

#include <string>
#include <vector>

// A notification area under the test's control: it records every request
// with the picture it was given and answers as a tray would, running or not.
// Installed for the lifetime of the object.
class TFakeNotifyArea : public TNotifyArea
{
public:
    struct TCall
    {
        uint32_t Message = 0;
        NOTIFYICONDATA Data;
        // The icon at the small-icon size; null when none was given.
        QImage Picture;
        std::string Tip() const { return Data.szTip; }
    };

    TFakeNotifyArea() { SetNotifyArea(this); }
    ~TFakeNotifyArea() override { SetNotifyArea(nullptr); }
    TFakeNotifyArea(const TFakeNotifyArea&) = delete;
    TFakeNotifyArea& operator=(const TFakeNotifyArea&) = delete;

    bool Available() override { return Running; }
    bool Add(const NOTIFYICONDATA& Data, const QIcon& Icon) override
    {
        Record(NIM_ADD, Data, Icon);
        if (Shown)
            return false;
        Shown = true;
        return true;
    }
    bool Modify(const NOTIFYICONDATA& Data, const QIcon& Icon) override
    {
        Record(NIM_MODIFY, Data, Icon);
        return Shown;
    }
    bool Delete(const NOTIFYICONDATA& Data) override
    {
        Record(NIM_DELETE, Data, QIcon());
        const bool Was = Shown;
        Shown = false;
        return Was;
    }
    TRect IconRect(const TForm*, uint32_t) override { return {}; }

    // The requests of one kind, oldest first.
    std::vector<TCall> Of(uint32_t Message) const
    {
        std::vector<TCall> Result;
        for (const TCall& C : Calls)
            if (C.Message == Message)
                Result.push_back(C);
        return Result;
    }

    bool Running = true;
    bool Shown = false;
    std::vector<TCall> Calls;

private:
    void Record(uint32_t Message, const NOTIFYICONDATA& Data, const QIcon& Icon)
    {
        TCall C;
        C.Message = Message;
        C.Data = Data;
        if (!Icon.isNull())
            C.Picture = Icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        Calls.push_back(C);
    }
};
