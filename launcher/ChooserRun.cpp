/*
 * Carries one set of counts through a fixed order: census, fold, family count, and only then the
 * choice of a variant. An early return ends the pass after at most one message, so Open is reached
 * only with fewer than two families, a chosen variant and a path that could be built.
 */
#include "launcher/ChooserRun.h"

void TakeCensus(ChooserSystem& system, CensusCounts& counts) {
    system.EnumerateHidInterfaces([&](std::u16string_view devicePath) {
        // Written before the matching, so an interface that no rule counts still leaves its line.
        system.DebugOutputW(FindDebugLine(devicePath));
        CountInterface(counts, devicePath);
    });
}

void RunChooser(ChooserSystem& system, const std::optional<std::u16string>& launcherFolder, uint16_t systemLanguage) {
    system.Wait(FirstCensusDelay);
    CensusCounts counts;
    TakeCensus(system, counts);
    // A receiver just plugged in may not be listed yet; what the first census found is kept.
    if (counts.AllZero()) {
        system.Wait(SecondCensusDelay);
        TakeCensus(system, counts);
    }
    // Before the fold, so the line shows the counters as the census left them.
    system.DebugOutputA(CountersDebugLine(counts));

    FoldSecondInterface(counts);
    const int families = CountFamilies(counts);
    system.DebugOutputA(FamiliesDebugLine(families));
    auto show = [&](LauncherMessage message) {
        const MessageText text = MessageTextOf(message, systemLanguage);
        system.ShowMessage(text.caption, text.text);
    };
    if (families >= 2) {
        show(LauncherMessage::MoreThanOneFamily);
        return;
    }
    const std::optional<Variant> variant = ChooseVariant(counts);
    if (!variant) {
        show(LauncherMessage::NoneFound);
        return;
    }
    if (!launcherFolder) return;
    if (const std::optional<std::u16string> path = VariantPath(*launcherFolder, *variant)) system.Open(*path);
}
