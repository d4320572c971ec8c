// Textes français de l'interface.
import type { TextTable } from "./en";

export const fr: TextTable = {
  appTitle: "Quorvel",
  appSubtitle: "Anonymiseur IA & PDF hors ligne",
  offlineBadge: "100 % hors ligne",
  ramOnlyBadge: "RAM uniquement",
  nothingSavedTooltip: "Quorvel n'écrit rien sur le disque tant que vous n'enregistrez pas de fichier.",
  loadSample: "Charger un exemple",
  pastePlaceholder: "Collez du texte ici...",
  leftPaneTitle: "Original",
  rightPaneTitle: "Aperçu anonymisé",
  copyForAi: "Copier pour l'IA",
  exportPdf: "Exporter en PDF",
  savedPdf: "PDF enregistré",
  replacedWith: "Remplacé par",
  autoClear: "Effacement auto",
  clearMemory: "Effacer la session",
  settings: "Paramètres",
  autoPack: "Auto",
  autoPackArrow: "Auto → {pack}",
  grabClipboard: "Coller le presse-papiers",
  openPdf: "Ouvrir un fichier",
  scrubText: "Anonymiser le texte",
  dropPdfTitle: "Déposez un document à anonymiser hors ligne",
  dropPdfSub:
    "PDF, DOCX, images, Markdown & TXT avec OCR hors ligne — aucun fichier temporaire écrit sur le disque",
  leftPaneFooter:
    "Cliquez sur un surlignage pour le rétablir • Sélectionnez un texte oublié pour le masquer",
  copyCleanText: "Copier le texte anonymisé",
  copyAndOpenIn: "Copier & ouvrir ({name})",
  openInAi: "Ouvrir dans l'IA",
  openInAiTooltip:
    "Copie le texte anonymisé dans le presse-papiers et ouvre votre assistant IA dans le navigateur.",
  copiedOpenToastMac: "Copié dans le presse-papiers — appuyez sur ⌘V dans {name}",
  copiedOpenToastOther: "Copié dans le presse-papiers — appuyez sur Ctrl+V dans {name}",
  copiedButOpenFailed: "Copié dans le presse-papiers, mais impossible d'ouvrir {name} : {error}",
  copied: "Copié — prêt à coller ✓",
  directIds: "Identifiants directs",
  contactAddress: "Contact / Adresse",
  indirectCtx: "Indices indirects",
  ocrUsed: "OCR hors ligne",
  digitalPdf: "PDF numérique",
  scrubSelection: "Masquer la sélection",
  allOccurrences: "Toutes les occurrences",
  cancel: "Annuler",
  unredactHint: "Cliquez pour conserver",
  reredactHint: "Cliquez pour masquer à nouveau",
  legendBanner:
    "Pastilles colorées = identifiants directs à garder masqués • Ambre = indices de contexte que vous pouvez rétablir d'un clic si besoin.",
  schoolPhotoLogoReminder:
    "Quorvel masque le texte et les identifiants détectés, pas les visages ni les photos des élèves. Vérifiez visuellement les photos intégrées avant de partager.",
  detectionLanguagesNote:
    "Détecte documents et identifiants nationaux dans 11 langues européennes : EN, FR, NL, DE, ES, IT, PL, PT, CS, SV, RO.",
  gotIt: "Compris",
  legendPopover: {
    title: "Signification des couleurs",
    directTitle: "Identifiants directs",
    directDesc:
      "Noms, numéros officiels et fiscaux, comptes bancaires, secrets d'API, numéros de téléphone, e-mails et adresses postales. Gardez-les masqués pour protéger la vie privée.",
    indirectTitle: "Indices indirects (ambre)",
    indirectDesc:
      "Dates, communes, employeurs et organisations. Masqués par défaut pour qu'on ne puisse pas les combiner afin d'identifier quelqu'un — cliquez sur une pastille ambre pour la rétablir si besoin.",
  },
  progress: {
    received: "Document reçu — démarrage de la session hors ligne...",
    extracting_pdf: "Extraction du texte du document & OCR hors ligne...",
    pdf_extracted: "Document extrait — préparation de l'anonymiseur local...",
    loading_model: "Chargement du modèle d'IA local en mémoire...",
    scrubbing: "Masquage local des identifiants sensibles...",
    workingSubtitle: "100 % hors ligne, en mémoire sur cet appareil. Rien ne quitte votre machine.",
    pdfOnlyError: "Ce type de fichier n'est pas pris en charge ici.",
  },
  packs: {
    general: { name: "Général", desc: "Noms, e-mails, téléphones, adresses et secrets d'API du quotidien." },
    medical: {
      name: "Médical & clinique",
      desc: "Dossiers patients, identifiants de soignants et décalage des dates cliniques.",
    },
    legal: {
      name: "Juridique",
      desc: "Parties, avocats adverses, juges, numéros de dossier et références cadastrales.",
    },
    finance: { name: "Finance", desc: "IBAN, SWIFT/BIC, cartes, numéros fiscaux et contreparties." },
    school: {
      name: "Famille & école",
      desc: "Noms des élèves et des parents, enseignants, écoles et matricules d'élèves.",
    },
  },
  wizard: {
    title: "Bienvenue dans Quorvel",
    subtitle:
      "Atelier de confidentialité hors ligne — tout reste en mémoire pour une relecture rapide avant de coller dans une IA ou de partager des PDF.",
    step1Title: "Choisissez votre langue",
    step1Desc:
      "La langue des menus et des boutons. Les documents peuvent être anonymisés dans toutes les langues prises en charge.",
    step2Title: "Modèle d'IA local",
    step2Desc:
      "Installation unique et facultative (~434 Mo, vérifiée par SHA-256) de dslim/bert-base-NER (MIT). Tout fonctionne 100 % hors ligne.",
    step3Title: "Raccourci du presse-papiers",
    step3Desc: "Anonymisez le presse-papiers depuis n'importe quelle application avec un raccourci clavier.",
    enableHotkey: "Activer le raccourci du presse-papiers",
    accessibilityNote:
      "Votre système peut vous demander d'autoriser Quorvel à utiliser un raccourci clavier global.",
    finish: "Terminer",
    modelOptionalTitle: "Modèle d'IA local (facultatif)",
    modelReady: "Modèle local vérifié et prêt sur cet appareil.",
    downloadBtn: "Télécharger le modèle local (~434 Mo)",
    importModelBtn: "Importer un dossier de modèle local",
    downloading: "Téléchargement & vérification SHA-256...",
    packsTitle: "1. Choisissez vos packs",
    packsDesc:
      "Choisissez les packs de domaine affichés dans la barre latérale. Vous pouvez le modifier à tout moment dans les paramètres.",
    justGeneral: "Général seulement",
    selectAll: "Tout sélectionner",
    autoDetectPackHint:
      "Avec 1 pack, Quorvel utilise toujours ce pack ; avec 2 ou plus, il détecte automatiquement le pack adapté parmi eux (modifiable à tout moment).",
    atLeastOnePack: "Au moins un pack doit rester visible dans la barre latérale.",
    simplicityTitle: "2. Simplicité de l'espace de travail",
    simplicityDesc:
      "Gardez la barre supérieure et le pied de page épurés, ou affichez des commandes supplémentaires quand vous en avez besoin.",
    modeToggleTitle: "Noircir les PDF & images",
    modeToggleDesc:
      "Quorvel prépare par défaut un texte sûr pour l'IA. Choisissez quand afficher le commutateur permettant de noircir définitivement des PDF et des photos à partager :",
    modeToggleAuto: "Seulement pour les PDF & images",
    modeToggleHide: "Masquer (IA seulement)",
    modeToggleAlways: "Toujours afficher",
    recommended: "Recommandé",
    modeToggleHintAuto: "Apparaît automatiquement quand vous déposez un PDF ou une photo.",
    modeToggleHintHide:
      "J'utilise Quorvel uniquement pour les conversations avec l'IA — garder le noircissement de PDF masqué.",
    modeToggleHintAlways: "Garder le commutateur IA / noircissement PDF toujours visible.",
    aiShortcutsTitle: "Afficher les raccourcis de lancement IA",
    aiShortcutsDesc:
      "Affiche des boutons pour copier le texte sûr et ouvrir ChatGPT, Claude ou Gemini dans votre navigateur.",
    useDefaults: "Valeurs par défaut",
    finishSetup: "Terminer la configuration",
    next: "Continuer",
    back: "Retour",
  },
  settingsModal: {
    title: "Paramètres de Quorvel",
    tabGeneral: "Général",
    tabAppearance: "Apparence",
    language: "Langue de l'interface",
    hotkey: "Raccourci du presse-papiers",
    hotkeyHint: "Anonymise le presse-papiers depuis n'importe quelle application.",
    defaultDomain: "Domaine par défaut",
    autoClear: "Effacer la RAM & décharger le modèle après",
    minutes: "minutes",
    clinicalDates: "Dates cliniques (pack médical)",
    clinicalDatesHint: "Comment les dates des documents cliniques sont remplacées.",
    clinicalDateMonthYear: "Mois & année (09/2026)",
    clinicalDateRelative: "Décalage relatif ([DATE: -12w])",
    upgradeModelBtn: "Mettre à jour le modèle local",
    upgradingModel: "Mise à jour du modèle local...",
    aiShortcutsTitle: "Raccourcis IA",
    aiShortcutsDesc:
      "Configurez jusqu'à 3 assistants IA pour copier le texte anonymisé et l'ouvrir directement dans votre navigateur.",
    resetDefaults: "Rétablir les valeurs par défaut",
    aiSlotLabel: "Raccourci IA",
    aiNamePlaceholder: "Nom (p. ex. Gemini)",
    aiUrlPlaceholder: "https://...",
    aiNameRequired: "Un nom est requis lorsque le raccourci est activé.",
    aiUrlInvalid: "Saisissez une URL http:// ou https:// valide.",
    ocrLanguagesTitle: "Langues OCR du système",
    visiblePacksTitle: "Packs visibles",
    visiblePacksDesc: "Choisissez les packs de domaine affichés dans la barre latérale.",
    autoDetectPackHint:
      "Avec 1 pack, Quorvel utilise toujours ce pack ; avec 2 ou plus, il détecte automatiquement le pack adapté parmi eux (modifiable à tout moment).",
    atLeastOnePackHint: "Au moins un pack doit rester visible.",
    modeToggleTitle: "Noircir les PDF & images",
    modeToggleDesc:
      "Quorvel prépare par défaut un texte sûr pour l'IA. Choisissez quand afficher le commutateur permettant de noircir définitivement des PDF et des photos à partager :",
    modeToggleHide: "Masquer (IA seulement)",
    modeToggleAuto: "Seulement pour les PDF & images",
    modeToggleAlways: "Toujours afficher",
    modeToggleHintHide:
      "J'utilise Quorvel uniquement pour les conversations avec l'IA — garder le noircissement de PDF masqué.",
    modeToggleHintAuto: "Apparaît automatiquement quand vous déposez un PDF ou une photo.",
    modeToggleHintAlways: "Garder le commutateur IA / noircissement PDF toujours visible.",
    showAiShortcutsTitle: "Raccourcis de lancement IA",
    showAiShortcutsDesc:
      "Affiche dans le pied de page des boutons pour copier le texte sûr et ouvrir un assistant IA.",
    aiShortcutsHiddenNotice:
      "Les raccourcis de lancement IA sont actuellement masqués dans Paramètres → Apparence.",
    setupWizardTitle: "Assistant de configuration",
    setupWizardDesc: "Reprendre la configuration guidée des packs et de la simplicité de l'espace de travail.",
    runSetupWizardBtn: "Relancer l'assistant de configuration",
    thirdPartyLicensesBtn: "Licences tierces",
    thirdPartyLicensesTitle: "Licences tierces",
    thirdPartyLicensesLoading: "Chargement des mentions de licence...",
    thirdPartyLicensesClose: "Fermer",
    save: "Enregistrer les paramètres",
    close: "Fermer",
  },
  guidedTour: {
    takeTourBtn: "Faire une visite rapide",
    dialogLabel: "Visite guidée",
    stepCounter: "{step} / {total}",
    close: "Fermer la visite",
    skip: "Passer",
    back: "Retour",
    next: "Suivant",
    done: "Terminé",
    step1Title: "1. Ajoutez un document ou collez du texte",
    step1Body:
      "Déposez un PDF, un fichier Word, une image, ou collez du texte ici. Tout reste en mémoire sur votre ordinateur.",
    step2Title: "2. Vérifiez ce que Quorvel a trouvé",
    step2Body:
      "Les surlignages colorés montrent les noms, identifiants et coordonnées. Cliquez sur une pastille pour la conserver, ou sélectionnez du texte pour en masquer davantage.",
    step3Title: "3. Envoyez la version sûre à l'IA",
    step3Body:
      "Cliquez ici pour copier la version sûre et ouvrir ChatGPT, Claude ou Gemini — sans partager de vrais noms ni identifiants.",
    step4Title: "4. Remettez les vrais noms",
    step4Body:
      "Quand votre IA répond, collez sa réponse ici pour remplacer les balises par les vrais noms — puis cliquez sur Effacer quand vous avez terminé.",
  },
  bottomBar: {
    keepTagsLabel: "Conserver les balises pour rétablir facilement",
    keepTagsHelper:
      "Conserve des balises comme [PERSON_1] pour que Quorvel puisse remettre les vrais noms quand vous collez la réponse de l'IA.",
    keepTagsOffNote: "Désactivé — copie le texte sûr sans demander à l'IA de garder les balises telles quelles.",
    restoreAiReply: "Rétablir la réponse de l'IA",
    copySafeText: "Copier le texte sûr",
    copyAgain: "Copier à nouveau",
    copiedShort: "Copié",
    copiedNextStepBanner:
      "Copié ! Collez-le dans votre IA, puis revenez ici pour remettre les vrais noms.",
    pasteAndRestore: "Coller & rétablir la réponse de l'IA",
    saveMenu: "Enregistrer",
    saveSafePdf: "Enregistrer un PDF sûr (.pdf)",
    saveSafeDocx: "Enregistrer un Word sûr (.docx)",
    saveSafeTxt: "Enregistrer un texte sûr (.txt)",
    savedShort: "Enregistré",
    savedSafeToast: "Fichier {format} sécurisé enregistré",
  },
  // Notes of the page itself, beyond the texts every screen is built from.
  notes: {
    ocrPackages: "D'autres langues OCR s'installent avec les paquets Debian",
    burnInNeedsPdf:
      "« Burn-in PDF » demande un PDF : cette session n'en contient pas, ses caviardages ne peuvent donc pas être incrustés dans des pages.",
    burnInLost:
      "« Burn-in PDF » n'est pas disponible : le PDF de cette session n'est plus chargé. Rouvrez le fichier pour incruster les caviardages.",
  },
};
