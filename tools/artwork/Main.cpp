#include "Artwork.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
bool writePicture (const velmar::artwork::Picture& picture, const juce::File& folder)
{
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << '\n';
        return false;
    }
    const auto file = folder.getChildFile (picture.fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (picture.image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << '\n';
        return false;
    }
    out.flush();
    std::cout << picture.fileName << ": " << picture.image.getWidth() << " x " << picture.image.getHeight()
              << (picture.image.hasAlphaChannel() ? " RGBA, " : " RGB, ") << out.getPosition() << " bytes\n";
    return true;
}
} // namespace

// Writes the panel's pictures and the application icon as PNG files. With no argument they
// replace the committed ones under resources/images and resources/icons; otherwise they all go
// to the folder given.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;

    const auto given = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]) : juce::File();
    const auto images = argc > 1 ? given : juce::File (VELMAR_IMAGES_DIR);
    const auto icons = argc > 1 ? given : juce::File (VELMAR_ICONS_DIR);

    for (const auto& picture : velmar::artwork::makeAll())
        if (! writePicture (picture, images))
            return 1;
    return writePicture (velmar::artwork::makeIcon(), icons) ? 0 : 1;
}
