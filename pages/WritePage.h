// The two code-writing pages' common shell: the write page's surface, the receiver-ready picture, the
// model list and the write button. A press of the button runs the page's write action; a press that
// arrives while any page's action runs (an ownerless message box of that action lets it through) is
// refused, so no second action shares the driver channel.
#pragma once

#include <string>
#include <vector>

#include "bench/hooks/WriteTiming.h"
#include "pages/SkinPage.h"
#include "receiver/WriteAction.h"
#include "skin/BitmapBtn.h"
#include "skin/ListBoxEx.h"
#include "skin/SkinLayout.h"

class WritePage : public SkinPage, protected WritePageSide, private AttemptRecorder {
public:
    // The button and the list, in page coordinates.
    static constexpr RECT ActionButtonRect = SkinLayout::WriteButton;
    static constexpr RECT ModelListRect = SkinLayout::ModelList;
    static constexpr int ModelListId = 1;

    WritePage(int templateId, PageServices& services, PageHost* host, DWORD listStyle);

    HWND ActionButtonHandle() const { return actionButton.Handle(); }
    HWND ModelListHandle() const { return modelList.Handle(); }

protected:
    bool OnInitDialog() override;
    void BuildPage() override;
    bool PreTranslateMessage(MSG& message) override;
    // Enter and Escape would end the page as its dialog's OK and Cancel.
    bool SwallowsKey(WPARAM key) const override { return key == VK_RETURN || key == VK_ESCAPE; }

    void FillModelList();
    // The page's own action, run under the action guard.
    virtual void StartWrite(WriteServices& write) = 0;

    CBitmapBtn actionButton;
    CListBoxEx modelList;

private:
    void OnActionPressed();

    void ShowFace(WriteFace face) override;
    void SetWriting(bool writing) override;
    bool IsWriting() const override { return actionButton.IsChecked(); }
    void Redraw() override;
    OwnerWindow Owner() override { return Handle(); }
    void Record(WriteAttempt attempt) override;

    DWORD listStyle;
    WriteTiming timing;
};
