/*
 * Tracks which channel A/B control pairs a render's settings moved, so the render can poll until
 * the plug-in's stereo link has copied them. recordSetting() runs after each setting is applied
 * and records a pair only when the parameter actually moved by more than the gang's tolerance.
 * hasActed() then compares each recorded pair on the live plug-in.
 */
#include "LinkSettling.h"

#include "ParameterCatalogue.h"
#include "hosting/PluginHost.h"
#include "link/ChannelGang.h"

namespace velmar::render
{
namespace
{
bool isLinked (juce::AudioPluginInstance& plugin)
{
    const auto* link = hosting::findParameter (plugin, ids::link);
    // The link counts as on above half its normalised range.
    return link != nullptr && link->getValue() > 0.5f;
}

bool isGanged (const ParameterInfo& info) { return info.channelIndex >= 0 && info.spec->ganged; }
} // namespace

bool LinkSettling::settingsInvolveTheLink (const juce::Array<ParameterSetting>& settings)
{
    for (const auto& setting : settings)
        if (const auto* info = findParameterInfo (setting.id);
            info != nullptr && (isGanged (*info) || info->id == ids::link))
            return true;
    return false;
}

// Three of the link timer's periods.
int LinkSettling::reloadWaitMilliseconds() { return 3 * ChannelGang::periodMs; }

void LinkSettling::recordSetting (juce::AudioPluginInstance& plugin, const juce::String& id, float valueBefore)
{
    const auto* info = findParameterInfo (id);
    const auto* parameter = hosting::findParameter (plugin, id);
    // Unknown ids, and values that moved no more than the tolerance, give the link nothing to
    // copy, so nothing is recorded.
    if (info == nullptr || parameter == nullptr
        || std::abs (parameter->getValue() - valueBefore) <= ChannelGang::tolerance)
        return;

    if (info->id == ids::link)
    {
        // Switched on, the link gives channel B every one of channel A's settings.
        if (isLinked (plugin))
            for (const auto& each : parameterCatalogue())
                if (each.channelIndex == 0 && isGanged (each))
                    pairs.emplace_back (each.id, each.idOnChannel (1));
        return;
    }

    // The pair is stored as the A and B ids whichever channel was set.
    if (isGanged (*info))
        pairs.emplace_back (info->idOnChannel (0), info->idOnChannel (1));
}

bool LinkSettling::hasActed (juce::AudioPluginInstance& plugin) const
{
    if (! isLinked (plugin))
        return true;

    for (const auto& [a, b] : pairs)
    {
        const auto* first = hosting::findParameter (plugin, a);
        const auto* second = hosting::findParameter (plugin, b);
        // Pairs with a parameter the plug-in lacks are skipped rather than waited for.
        if (first != nullptr && second != nullptr && std::abs (first->getValue() - second->getValue()) > 1.0e-5f)
            return false;
    }
    return true;
}
} // namespace velmar::render
