// The two code-writing pages' common shell: the write page's surface, the receiver-ready picture, the
// model list and the write button. A press of the button runs the page's write action; a press that
// arrives while any page's action runs (an ownerless message box of that action lets it through) is
// refused, so no second action shares the driver channel.
#pragma once

#include <string>
#include <vector>

#include "pages/SkinPage.h"
#include "pages/WriteTiming.h"
#include "receiver/WriteAction.h"
#include "skin/BitmapBtn.h"
#include "skin/ListBoxEx.h"

class WritePage : public SkinPage, protected WritePageSide, private AttemptRecorder {
public:
    // The button and the list, in page coordinates.
    static constexpr RECT ActionButtonRect = {320, 209, 453, 239};
    static constexpr RECT ModelListRect = {74, 25, 409, 161};
    static constexpr int ModelListId = 1;

    WritePage(int templateId, PageServices& services, PageHost* host, DWORD listStyle);

    HWND actionButtonHandle() const { return actionButton.handle(); }
    HWND modelListHandle() const { return modelList.handle(); }

protected:
    bool onInitDialog() override;
    void BuildPage() override;
    bool onCommand(WPARAM wParam, LPARAM lParam) override;
    bool preTranslateMessage(MSG& message) override;
    // Enter and Escape would end the page as its dialog's OK and Cancel.
    bool swallowsKey(WPARAM key) const override { return key == VK_RETURN || key == VK_ESCAPE; }

    void FillModelList();
    // The page's own action, run under the action guard.
    virtual void StartWrite(WriteServices& write) = 0;

    std::u16string entryText(int index) const;

    CBitmapBtn actionButton;
    CListBoxEx modelList;

private:
    void onActionPressed();

    void showFace(WriteFace face) override;
    void setWriting(bool writing) override;
    bool isWriting() const override { return actionButton.IsChecked(); }
    void redraw() override;
    OwnerWindow owner() override { return handle(); }
    void Record(WriteAttempt attempt) override;

    DWORD listStyle;
    WriteTiming timing;
};
