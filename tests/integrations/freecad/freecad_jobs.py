# Small parts and CAM jobs built headless in FreeCAD for the post's tests: a plate with a pocket,
# a through hole and engraved text, machined by every operation the post is tried on, with
# several tool controllers (two of one tool number with other feeds).
import importlib

import FreeCAD
import PathScripts.PathDressupDogbone as PathDressupDogbone
import PathScripts.PathDressupHoldingTags as PathDressupHoldingTags
import PathScripts.PathDressupLeadInOut as PathDressupLeadInOut
import PathScripts.PathDressupRampEntry as PathDressupRampEntry
import PathScripts.PathJob as PathJob
import PathScripts.PathToolBit as PathToolBit
import PathScripts.PathToolController as PathToolController
import PathScripts.PathUtils as PathUtils

BITS = FreeCAD.getHomePath() + "Mod/Path/Tools/Bit/"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# Tool controllers: label, bit file, tool number, horizontal and vertical feed (mm/s), speed.
CONTROLLERS = [
    ("TC: 5mm Endmill", "5mm_Endmill.fctb", 1, 10.0, 5.0, 10000),
    ("TC: 5mm Endmill finish", "5mm_Endmill.fctb", 1, 6.5, 2.5, 14000),
    ("TC: 5mm Drill", "5mm_Drill.fctb", 2, 3.0, 2.0, 3000),
    ("TC: 45 Chamfer", "45degree_chamfer.fctb", 3, 8.0, 4.0, 12000),
    ("TC: 60 Vbit", "60degree_Vbit.fctb", 4, 6.0, 3.0, 15000),
    ("TC: Thread cutter", "5mm-thread-cutter.fctb", 5, 4.0, 2.0, 8000),
]


def make_part(doc, scale=1):
    """A 60 x 40 x 10 mm plate with a 20 x 16 mm pocket 4 mm deep and an 8 mm through hole; with
    `scale` the plate and the pocket are that many times longer and wider."""
    box = doc.addObject("Part::Box", "Plate")
    box.Length, box.Width, box.Height = 60 * scale, 40 * scale, 10
    hole = doc.addObject("Part::Cylinder", "Hole")
    hole.Radius, hole.Height = 4, 12
    hole.Placement.Base = FreeCAD.Vector(45 * scale, 20 * scale, -1)
    pocket = doc.addObject("Part::Box", "PocketCut")
    pocket.Length, pocket.Width, pocket.Height = 20 * scale, 16 * scale, 5
    pocket.Placement.Base = FreeCAD.Vector(8 * scale, 12 * scale, 6)
    cuts = doc.addObject("Part::MultiFuse", "Cuts")
    cuts.Shapes = [hole, pocket]
    part = doc.addObject("Part::Cut", "Part")
    part.Base, part.Tool = box, cuts
    doc.recompute()
    return part


def face_named(part, test):
    for i, face in enumerate(part.Shape.Faces):
        if test(face):
            return "Face%d" % (i + 1)
    raise LookupError("no such face")


def pocket_floor(part):
    """The floor of the pocket: the face at Z 6 (the plate's faces lie at 0 and 10)."""
    return face_named(part, lambda f: abs(f.CenterOfMass.z - 6) < 1e-6)


def hole_wall(part):
    return face_named(part, lambda f: type(f.Surface).__name__ == "Cylinder")


def top_face(part):
    return face_named(part, lambda f: abs(f.CenterOfMass.z - 10) < 1e-6)


class Builder:
    def __init__(self, name="Part", scale=1):
        self.doc = FreeCAD.newDocument(name)
        self.part = make_part(self.doc, scale)
        self.job = PathJob.Create("Job", [self.part])
        # The job's default post is one that needs the GUI; name one that runs headless.
        self.job.PostProcessor = "linuxcnc"
        self.job.PostProcessorArgs = "--no-show-editor"
        self.controllers = {}
        first = self.job.Tools.Group[0]
        for label, bit, number, hfeed, vfeed, speed in CONTROLLERS:
            tool = PathToolBit.Factory.CreateFrom(BITS + bit)
            tc = PathToolController.Create(label, tool, number)
            tc.HorizFeed, tc.VertFeed, tc.SpindleSpeed = hfeed, vfeed, speed
            self.job.Proxy.addToolController(tc)
            self.controllers[label] = tc
        self.job.Tools.removeObject(first)
        self.doc.removeObject(first.Tool.Name)
        self.doc.removeObject(first.Name)
        self.chosen = None
        # With more than one tool controller PathUtils.findToolController() asks the user in a
        # dialog, which headless is no dialog at all: answer with the one this op is made for.
        PathUtils.findToolController = lambda obj, proxy, name=None: self.chosen

    def operation(self, module, name, tc_label, **settings):
        """Creates the operation `name` of PathScripts.`module` with its tool controller."""
        self.chosen = self.controllers[tc_label]
        cls = importlib.import_module("PathScripts." + module)
        if module in ("PathDrilling", "PathHelix", "PathThreadMilling"):
            # Their Create() looks for holes before the operation knows the job's model and
            # fails: make the object as Create() would, then give it the hole by hand.
            obj = self.doc.addObject("Path::FeaturePython", name)
            obj.Proxy = getattr(cls, HOLE_CLASSES[module])(obj, name, self.job)
        else:
            obj = cls.Create(name, parentJob=self.job)
        obj.ToolController = self.chosen
        for key, value in settings.items():
            setattr(obj, key, value(self) if callable(value) else value)
        self.doc.recompute()
        return obj

    def dress(self, kind, base, **settings):
        """Dresses `base`: "tags", "dogbone", "leadinout" or "ramp"."""
        if kind == "tags":
            obj = PathDressupHoldingTags.Create(base)
        elif kind == "dogbone":
            obj = PathDressupDogbone.Create(base)
        else:
            # LeadInOut and RampEntry have no Create(): do what their GUI command does.
            obj = self.doc.addObject("Path::FeaturePython", kind.capitalize() + "Dressup")
            module = PathDressupLeadInOut if kind == "leadinout" else PathDressupRampEntry
            proxy = module.ObjectDressup(obj)
            obj.Base = base
            self.job.Proxy.addOperation(obj, base)
            proxy.setup(obj)
        # The GUI moves the dressed operation under its dressup; headless it stays in the
        # job's operation group and would be posted twice.
        if base in self.job.Operations.Group:
            self.job.Operations.removeObject(base)
        for key, value in settings.items():
            setattr(obj, key, value)
        self.doc.recompute()
        return obj

    def text(self, string, x, y, size):
        """A ShapeString on the top face, for Engrave."""
        import Draft

        shape = Draft.make_shapestring(String=string, FontFile=FONT, Size=size, Tracking=0)
        shape.Placement.Base = FreeCAD.Vector(x, y, 10)
        self.doc.recompute()
        self.job.Model.addObject(shape)  # engraving needs the text among the job's models
        return shape


HOLE_CLASSES = {
    "PathDrilling": "ObjectDrilling",
    "PathHelix": "ObjectHelix",
    "PathThreadMilling": "ObjectThreadMilling",
}
