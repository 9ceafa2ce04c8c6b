#pragma once

/** The editor's commands to the product processor: the index of `DataInterface::sendValue`, carried out by
    `VekSulcatoCvAudioProcessor::setItem`. The numbers travel between editor and processor: never renumber. */
namespace LatheCommand
{
enum : int
{
    projectSpan = 0, ///< [begin, end] seconds: the active side's span (ignored when begin > end)
    markersChanged, ///< the "markers" property changed: the active planner takes the markers
    projectName, ///< String: the project name
    selectSide, ///< int: makes that side active
    deleteSide, ///< int: deletes that side (the last one leaves the project without sides)
    addSide, ///< double begin seconds: adds a side (the first one from the live values)
    storeSide, ///< stores the live values and timeline into the active side
    clearLevels, ///< clears the active side's measured levels and level history
    clearFedMarks, ///< starts a new measuring pass (measured levels stay)
    analyseFile, ///< String full path: analyse an audio file into the active side (ignored while one runs)
    reseed, ///< a new random seed
    restartGroove, ///< restarts the free-running groove
    clearGrooveHistory, ///< empties the groove history
    recordGrooveHistory, ///< bool: records the groove history or not
    resetThermal, ///< resets the circuit breaker and the cutter head's heat
    forgetSentModel, ///< the next model query delivers the current model again
    numCommands
};
}
