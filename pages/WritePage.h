// The two code-writing pages' common shell: the write page's surface and the receiver-ready picture.
// Their model list, write button and write actions come with the pages' own behaviour.
#pragma once

#include "pages/SkinPage.h"

class WritePage : public SkinPage {
public:
    WritePage(int templateId, PageServices& services, PageHost* host);

protected:
    // Enter and Escape would end the page as its dialog's OK and Cancel.
    bool swallowsKey(WPARAM key) const override { return key == VK_RETURN || key == VK_ESCAPE; }
};
