// Resources the skin tests add to the test program beside QuelmPair's own.
#pragma once

// Resource type "PNG", but its bytes are no picture.
#define IDP_TEST_NOT_A_PICTURE 900
// Named by no resource.
#define IDP_TEST_MISSING 901
